/*
 * Checks that typed values survive a round trip through JSON bytes kept in a key-value store. An
 * in-memory store stands behind the storage objects, so tests can read the raw bytes after a save
 * or plant bytes of their own before a load. Missing, damaged or wrongly typed data has to load as
 * an empty optional and leave the stored bytes untouched.
 */
#include "BelorDesign/Utilities/CodableUserDefaultsStorage.h"

#include <QHash>
#include <gtest/gtest.h>

using namespace vimo;

namespace {

class MemoryDefaults final : public BelorDefaultsStoring {
public:
    std::optional<QByteArray> data(const QString& key) const override {
        // Looks up the iterator instead of using value(), so a missing key stays distinct from a
        // key that holds empty bytes.
        auto it = values.constFind(key);
        return it == values.constEnd() ? std::nullopt : std::optional(*it);
    }
    void setData(const QString& key, const QByteArray& value) override { values.insert(key, value); }
    void remove(const QString& key) override { values.remove(key); }
    QHash<QString, QByteArray> values;
};

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

} // namespace

// Has to stand outside the unnamed namespace, since it specialises a template of vimo, and before
// the first storage of Point is used.
template <> struct vimo::BelorJSONCoding<Point> {
    static QJsonValue encode(const Point& p) { return QJsonObject{{"x", p.x}, {"y", p.y}}; }
    static std::optional<Point> decode(const QJsonValue& j) {
        // Both members are checked first because toInt() turns a missing one into 0: {"x":1} would
        // otherwise load as the point (1, 0).
        if (!j.isObject() || !j["x"].isDouble() || !j["y"].isDouble())
            return std::nullopt;
        return Point{j["x"].toInt(), j["y"].toInt()};
    }
};

TEST(CodableUserDefaultsStorageTest, SavedValuesLoadEqualAndRemovedOnesAreAbsent) {
    MemoryDefaults defaults;
    CodableUserDefaultsStorage<Point> point("point", defaults);
    EXPECT_FALSE(point.load().has_value());
    point.save({3, -4});
    EXPECT_EQ(point.load(), (Point{3, -4}));
    EXPECT_EQ(defaults.values.value("point"), R"({"x":3,"y":-4})");
    point.remove();
    EXPECT_FALSE(point.load().has_value());

    CodableUserDefaultsStorage<bool> flag("flag", defaults);
    flag.save(true);
    // A single value is stored as bare JSON, without an array or object around it.
    EXPECT_EQ(defaults.values.value("flag"), "true");
    EXPECT_EQ(flag.load(), true);

    CodableUserDefaultsStorage<QString> text("text", defaults);
    text.save("a \"quoted\" line\n");
    EXPECT_EQ(text.load(), QString("a \"quoted\" line\n"));

    CodableUserDefaultsStorage<QStringList> list("list", defaults);
    list.save({"a", "b"});
    EXPECT_EQ(list.load(), (QStringList{"a", "b"}));
}

TEST(CodableUserDefaultsStorageTest, DataThatIsNotThisValueLoadsAsAbsent) {
    MemoryDefaults defaults;
    const QByteArray stored[] = {"not json", "{\"x\":1}", "[1,2]", "", "{\"x\":1,\"y\":2"};
    CodableUserDefaultsStorage<Point> point("point", defaults);
    for (const QByteArray& bytes : stored) {
        defaults.values.insert("point", bytes);
        EXPECT_FALSE(point.load().has_value()) << bytes.constData();
        EXPECT_EQ(defaults.values.value("point"), bytes); // a failed load changes nothing
    }
    defaults.values.insert("n", "2.5");
    // 2.5 is a valid number but not an int, so it loads as absent instead of being cut to 2.
    EXPECT_FALSE((CodableUserDefaultsStorage<int>("n", defaults).load().has_value()));
    EXPECT_EQ((CodableUserDefaultsStorage<double>("n", defaults).load()), 2.5);
}
