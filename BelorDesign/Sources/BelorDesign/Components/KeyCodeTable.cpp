/*
 * Translates between virtual key codes, X keysyms and Qt keys by scanning two constant tables from
 * the front. The forward direction reads only kRows; the reverse direction tries kRows first and
 * then kReverseOnly. Qt keys take a separate path that yields a keysym, which can then be passed
 * to keyCode: Qt::Key_A gives 0x41, keyCode folds that to 0x61 and finds code 0. There is no
 * mutable state, so the functions can be called in any order.
 */
#include "BelorDesign/Components/KeyCodeTable.h"

#include <Qt>
#include <array>

namespace vimo::KeyCodeTable {

namespace {
// The rows are filled by position, so the field order matters. The keysym needs 32 bits because
// the volume keys lie above 0x10080000.
struct Row {
    quint16 code;
    quint32 keysym;
};

// Virtual key code -> keysym (first row of a code wins in the forward direction).
constexpr std::array kRows{
    Row{0, 'a'},         Row{1, 's'},         Row{2, 'd'},         Row{3, 'f'},      Row{4, 'h'},      Row{5, 'g'},
    Row{6, 'z'},         Row{7, 'x'},         Row{8, 'c'},         Row{9, 'v'},      Row{11, 'b'},     Row{12, 'q'},
    Row{13, 'w'},        Row{14, 'e'},        Row{15, 'r'},        Row{16, 'y'},     Row{17, 't'},     Row{18, '1'},
    Row{19, '2'},        Row{20, '3'},        Row{21, '4'},        Row{22, '6'},     Row{23, '5'},     Row{24, '='},
    Row{25, '9'},        Row{26, '7'},        Row{27, '-'},        Row{28, '8'},     Row{29, '0'},     Row{30, ']'},
    Row{31, 'o'},        Row{32, 'u'},        Row{33, '['},        Row{34, 'i'},     Row{35, 'p'},     Row{36, 0xff0d},
    Row{37, 'l'},        Row{38, 'j'},        Row{39, '\''},       Row{40, 'k'},     Row{41, ';'},     Row{42, '\\'},
    Row{43, ','},        Row{44, '/'},        Row{45, 'n'},        Row{46, 'm'},     Row{47, '.'},     Row{48, 0xff09},
    Row{49, ' '},        Row{50, '`'},        Row{51, 0xff08},     Row{53, 0xff1b},  Row{54, 0xffec},  Row{55, 0xffeb},
    Row{56, 0xffe1},     Row{57, 0xffe5},     Row{58, 0xffe9},     Row{59, 0xffe3},  Row{60, 0xffe2},  Row{61, 0xffea},
    Row{62, 0xffe4},     Row{64, 0xffce},     Row{65, 0xffae},     Row{67, 0xffaa},  Row{69, 0xffab},  Row{71, 0xff7f},
    Row{72, 0x1008ff13}, Row{73, 0x1008ff11}, Row{74, 0x1008ff12}, Row{75, 0xffaf},  Row{76, 0xff8d},  Row{78, 0xffad},
    Row{79, 0xffcf},     Row{80, 0xffd0},     Row{81, 0xffbd},     Row{82, 0xffb0},  Row{83, 0xffb1},  Row{84, 0xffb2},
    Row{85, 0xffb3},     Row{86, 0xffb4},     Row{87, 0xffb5},     Row{88, 0xffb6},  Row{89, 0xffb7},  Row{90, 0xffd1},
    Row{91, 0xffb8},     Row{92, 0xffb9},     Row{96, 0xffc2},     Row{97, 0xffc3},  Row{98, 0xffc4},  Row{99, 0xffc0},
    Row{100, 0xffc5},    Row{101, 0xffc6},    Row{103, 0xffc8},    Row{105, 0xffca}, Row{106, 0xffcd}, Row{107, 0xffcb},
    Row{109, 0xffc7},    Row{111, 0xffc9},    Row{113, 0xffcc},    Row{114, 0xff63}, Row{115, 0xff50}, Row{116, 0xff55},
    Row{117, 0xffff},    Row{118, 0xffc1},    Row{119, 0xff57},    Row{120, 0xffbf}, Row{121, 0xff56}, Row{122, 0xffbe},
    Row{123, 0xff51},    Row{124, 0xff53},    Row{125, 0xff54},    Row{126, 0xff52},
};

// Keysyms that only the reverse direction knows: shifted symbols of the U.S. layout and a few aliases.
constexpr std::array kReverseOnly{
    Row{18, '!'},
    Row{19, '@'},
    Row{20, '#'},
    Row{21, '$'},
    Row{23, '%'},
    Row{22, '^'},
    Row{26, '&'},
    Row{28, '*'},
    Row{25, '('},
    Row{29, ')'},
    Row{27, '_'},
    Row{24, '+'},
    Row{33, '{'},
    Row{30, '}'},
    Row{41, ':'},
    Row{39, '"'},
    Row{42, '|'},
    Row{43, '<'},
    Row{47, '>'},
    Row{44, '?'},
    Row{50, '~'},
    Row{48, 0xfe20 /* ISO_Left_Tab */},
    Row{114, 0xff6a /* Help */},
    Row{76, 0xff0a /* Linefeed */},
};
} // namespace

// Code 0 is a real key ('a'), so a missing code has to be nullopt and not 0. Gaps in the
// numbering, such as 10 and 52, end there too.
std::optional<quint32> keysym(quint16 keyCode) {
    for (const Row& r : kRows)
        if (r.code == keyCode)
            return r.keysym;
    return std::nullopt;
}

// Several keysyms can share one code, so this is not a strict inverse of keysym: both '1' and '!'
// give 18, but 18 gives back only '1'.
std::optional<quint16> keyCode(quint32 sym) {
    // The tables hold lower-case letters only, so 'A' (0x41) becomes 'a' (0x61) before the search.
    // Without this step a letter typed with Shift or Caps Lock would find no row.
    if (sym >= 'A' && sym <= 'Z')
        sym += 'a' - 'A';
    for (const Row& r : kRows)
        if (r.keysym == sym)
            return r.code;
    // These rows stay out of kRows because keysym must not see them. 0xff6a, for example, is found
    // here as code 114, while keysym(114) still answers 0xff63.
    for (const Row& r : kReverseOnly)
        if (r.keysym == sym)
            return r.code;
    return std::nullopt;
}

// Letters come out in upper case here but in lower case from keysym, so compare the two through
// keyCode rather than directly.
std::optional<quint32> keysymFromQtKey(int key) {
    // Qt's keys for printable Latin-1 characters are their upper-case code points, which are keysyms too.
    if (key >= 0x20 && key <= 0xff)
        return quint32(key);
    // Both numberings run without gaps, so the distance from F1 carries over: F5 is 0xffbe + 4 =
    // 0xffc2, which kRows lists as code 96. F35 ends at 0xffe0, just below the Shift keysym
    // 0xffe1. F21 and above have a keysym but no row, so keyCode gives nullopt for them.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return quint32(0xffbe + (key - Qt::Key_F1));
    switch (key) {
    case Qt::Key_Return:
        return 0xff0d;
    case Qt::Key_Enter:
        return 0xff8d;
    case Qt::Key_Tab:
        return 0xff09;
    case Qt::Key_Backtab:
        // Shift+Tab arrives from Qt as a key of its own. This keysym is in kReverseOnly, so
        // keyCode still leads to 48, the Tab key.
        return 0xfe20;
    case Qt::Key_Backspace:
        return 0xff08;
    case Qt::Key_Delete:
        return 0xffff;
    case Qt::Key_Escape:
        return 0xff1b;
    case Qt::Key_Left:
        return 0xff51;
    case Qt::Key_Up:
        return 0xff52;
    case Qt::Key_Right:
        return 0xff53;
    case Qt::Key_Down:
        return 0xff54;
    case Qt::Key_Home:
        return 0xff50;
    case Qt::Key_End:
        return 0xff57;
    case Qt::Key_PageUp:
        return 0xff55;
    case Qt::Key_PageDown:
        return 0xff56;
    case Qt::Key_Insert:
        return 0xff63;
    case Qt::Key_Help:
        return 0xff6a;
    // Qt's plain modifier keys do not tell left from right, so the left keysym stands for both. A
    // right Shift that comes this way therefore ends at code 56 and not at 60.
    case Qt::Key_Shift:
        return 0xffe1;
    case Qt::Key_Control:
        return 0xffe3;
    case Qt::Key_Alt:
        return 0xffe9;
    case Qt::Key_Meta:
        return 0xffeb;
    case Qt::Key_Super_L:
        return 0xffeb;
    case Qt::Key_Super_R:
        return 0xffec;
    case Qt::Key_CapsLock:
        return 0xffe5;
    case Qt::Key_NumLock:
        return 0xff7f;
    case Qt::Key_VolumeUp:
        return 0x1008ff13;
    case Qt::Key_VolumeDown:
        return 0x1008ff11;
    case Qt::Key_VolumeMute:
        return 0x1008ff12;
    default:
        return std::nullopt;
    }
}

// The gap from 0x7f to 0x9f holds control codes and is left out, as are function keysyms such as
// 0xff0d. Case is kept, and the cast loses nothing because the largest accepted value is 0xff.
std::optional<char16_t> character(quint32 sym) {
    // Latin-1 keysyms equal their code points; nothing else here is a character.
    if ((sym >= 0x20 && sym <= 0x7e) || (sym >= 0xa0 && sym <= 0xff))
        return char16_t(sym);
    return std::nullopt;
}

} // namespace vimo::KeyCodeTable
