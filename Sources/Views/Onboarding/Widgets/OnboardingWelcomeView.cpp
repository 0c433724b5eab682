/*
 * Lays out the opening page as one centred column and colours it to suit the current appearance.
 * The page is static: it takes no model and reacts to nothing but the appearance.
 */
#include "Views/Onboarding/Widgets/OnboardingWelcomeView.h"

#include "BelorDesign/Tokens/BelorColor.h"
#include "BelorDesign/Tokens/BelorFont.h"
#include "BelorDesign/Views/BelorViewSupport.h"
#include "Views/Panel/Widgets/VimoGlyphView.h"
#include "Views/Shared/VimoColors.h"

#include <QLabel>
#include <QVBoxLayout>

namespace vimo {

OnboardingWelcomeView::OnboardingWelcomeView(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 0, 24, 0);
    column->setSpacing(0);
    // Paired with the stretch after the tagline; equal shares of the spare height keep the block
    // in the middle.
    column->addStretch(1);
    auto* glyph = new VimoGlyphView(64, 1.5, this);
    column->addWidget(glyph, 0, Qt::AlignHCenter);
    column->addSpacing(24);
    auto* title = belorPlainLabel(QStringLiteral("Welcome to Vimo"), BelorFont::display(), this);
    title->setObjectName(QStringLiteral("onboarding.welcome.title"));
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    column->addSpacing(8);
    // The line break is part of the text, so the tagline takes two lines whatever the width.
    auto* tagline =
        belorPlainLabel(QStringLiteral("Everything you copy, kept close.\nSearch it, pin it, paste it again."),
                        BelorFont::body(), this);
    tagline->setObjectName(QStringLiteral("onboarding.welcome.tagline"));
    tagline->setAlignment(Qt::AlignHCenter);
    column->addWidget(tagline);
    column->addStretch(1);
    // Colours are resolved inside the callback, not once in the constructor, so they can differ
    // between appearances. The glyph takes its accent as a text colour, like the labels.
    belorFollowAppearance(this, [glyph, title, tagline] {
        belorSetTextColor(glyph, VimoColors::accent().resolved());
        belorSetTextColor(title, BelorColors::text().resolved());
        belorSetTextColor(tagline, BelorColors::textSubdued().resolved());
    });
}

} // namespace vimo
