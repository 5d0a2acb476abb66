/*
 * Exercises parameters, the ordered list that owns them and the object that wraps such a list. An
 * entry is found by name and type together, ignoring case in the name, and the first match counts.
 * Most calls exist in a QString form and a const char* form, which differ in whether a missing
 * value is added. Copying and merging treat three sorts of entry specially: hidden names that
 * begin with an underscore, empty names and parameters without a type.
 */
#include "util/utParameterObject.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace ParameterTest {

namespace {
const GUID kGuid{0x11223344, 0x5566, 0x7788, {1, 2, 3, 4, 5, 6, 7, 8}};

// The names in list order, so one comparison checks both content and position.
QStringList Names(const utParameterList& list) {
    QStringList names;
    for (const auto& p : list)
        names << p->GetName();
    return names;
}
} // namespace

TEST(utParameter, TypedConstructorsAndSettersSetTheType) {
    EXPECT_EQ(utParameter().GetType(), UTP_UNSET);
    EXPECT_EQ(utParameter(QStringLiteral("a"), 1.5).GetType(), UTP_DOUBLE);
    EXPECT_EQ(utParameter(QStringLiteral("a"), 2).GetType(), UTP_INT);
    EXPECT_EQ(utParameter(QStringLiteral("a"), true).GetType(), UTP_BOOL);
    EXPECT_EQ(utParameter(QStringLiteral("a"), QStringLiteral("t")).GetType(), UTP_STRING);
    EXPECT_EQ(utParameter(QStringLiteral("a"), kGuid).GetType(), UTP_UUID);
    // C++ prefers turning a const char* into a bool over building a QString from it, so without a
    // constructor of its own a literal would become the value true.
    const utParameter literal(QStringLiteral("a"), "text"); // not the bool form
    EXPECT_EQ(literal.GetType(), UTP_STRING);
    EXPECT_EQ(literal.GetString(), QStringLiteral("text"));

    utParameter p(QStringLiteral("x"), 1.5);
    // A setter changes the type along with the value: the parameter made with 1.5 is an int from
    // here on.
    p.SetInt(3);
    EXPECT_EQ(p.GetType(), UTP_INT);
    EXPECT_EQ(p.GetInt(), 3);
    // A null string is stored as an empty one that is not null.
    p.SetString(QString());
    EXPECT_EQ(p.GetType(), UTP_STRING);
    EXPECT_TRUE(p.GetString().isEmpty());
    EXPECT_FALSE(p.GetString().isNull());
}

TEST(utParameter, HiddenNamesStartWithAnUnderscore) {
    EXPECT_TRUE(utParameter(QStringLiteral("_dpdVersion"), 1).NameStartsWith(QLatin1Char('_')));
    EXPECT_FALSE(utParameter(QStringLiteral("Depth"), 1).NameStartsWith(QLatin1Char('_')));
    EXPECT_FALSE(utParameter(QString(), 1).NameStartsWith(QLatin1Char('_')));
}

TEST(utParameter, CloneCopiesNameTypeAndValueButNotAnUnsetParameter) {
    const utParameter p(QStringLiteral("id"), kGuid);
    const auto copy = p.Clone();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetName(), QStringLiteral("id"));
    EXPECT_EQ(copy->GetUuid(), kGuid);
    // There is no copy of an unset parameter, so a caller of Clone has to expect null.
    EXPECT_EQ(utParameter().Clone(), nullptr);
}

TEST(utParameterList, NamesMatchIgnoringCaseButTypesMustMatch) {
    utParameterList list;
    list.SetInt(QStringLiteral("Depth"), 1);
    // The name matches but the type does not, so this adds a second entry instead of replacing the
    // int.
    list.SetDouble(QStringLiteral("depth"), 2.0);
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetInt(QStringLiteral("DEPTH"), 0, false), 1);
    EXPECT_EQ(list.GetDouble(QStringLiteral("Depth"), 0, false), 2.0);
    EXPECT_FALSE(list.ParameterExists(QStringLiteral("depth"), UTP_BOOL));
}

TEST(utParameterList, EmptyNamesNeverMatch) {
    utParameterList list;
    list.SetInt(QString(), 1);
    // An empty name matches nothing, not even another empty name. Each call therefore appends, and
    // the read below falls back to its default 9.
    list.SetInt(QString(), 2);
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetInt(QString(), 9, false), 9);
    EXPECT_FALSE(list.ParameterExists(QString(), UTP_INT));
    EXPECT_FALSE(list.ParameterExists(static_cast<const char*>(nullptr), UTP_INT));
    EXPECT_FALSE(list.DeleteParameter(QString(), UTP_INT));
}

TEST(utParameterList, SetReplacesInPlace) {
    utParameterList list;
    list.SetDouble(QStringLiteral("a"), 1);
    list.SetDouble(QStringLiteral("b"), 2);
    // "A" finds "a" and changes only the value; the entry keeps its place and its first spelling.
    list.SetDouble(QStringLiteral("A"), 3);
    EXPECT_EQ(Names(list), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(list.GetDouble(QStringLiteral("a"), 0, false), 3);
}

TEST(utParameterList, GetWithAddAppendsTheDefaultOnce) {
    utParameterList list;
    EXPECT_EQ(list.GetDouble(QStringLiteral("Feed"), 5.0, true), 5.0);
    // The first call stored 5.0, so the new default 7.0 is ignored.
    EXPECT_EQ(list.GetDouble(QStringLiteral("Feed"), 7.0, true), 5.0);
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetString(QStringLiteral("Name"), QStringLiteral("x"), false), QStringLiteral("x"));
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetUuid(QStringLiteral("Id"), kGuid, true), kGuid);
    EXPECT_TRUE(list.ParameterExists(QStringLiteral("id"), UTP_UUID));
}

TEST(utParameterList, SingleByteGetBoolAddsTheDefaultButGetIntAndGetDoubleDoNot) {
    utParameterList list;
    EXPECT_EQ(list.GetInt("Count", 4), 4);
    EXPECT_EQ(list.GetDouble("Size", 1.5), 1.5);
    EXPECT_EQ(list.GetCount(), 0);
    // Unlike the two calls above, asking for a missing bool changes the list, so a mere read can
    // alter what is stored later.
    EXPECT_TRUE(list.GetBool("Flag", true));
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_TRUE(list.ParameterExists("flag", UTP_BOOL));
}

TEST(utParameterList, SingleByteFormsConvertUtf8) {
    utParameterList list;
    list.SetString("Größe", "Fräser ⌀6");
    // Written through the single-byte form and read through the QString form, which works only if
    // the bytes were taken as UTF-8.
    EXPECT_EQ(list.GetString(QString::fromUtf8("größe"), QString(), false), QString::fromUtf8("Fräser ⌀6"));
    EXPECT_EQ(list.GetString("Größe", "none"), QByteArray("Fräser ⌀6"));
    EXPECT_EQ(list.GetString("Missing", "none"), QByteArray("none"));
    EXPECT_EQ(list.GetString("Missing", nullptr), QByteArray());
    // The reads of "Missing" returned their defaults without adding them.
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_TRUE(list.DeleteParameter("größe", UTP_STRING));
    EXPECT_TRUE(list.IsEmpty());
}

TEST(utParameterList, SingleByteTextOfAnyLengthIsKept) {
    const QByteArray longText(70000, 'x');
    utParameterList list;
    list.SetString("Script", longText.constData());
    EXPECT_EQ(list.GetString("Script", ""), longText);
}

TEST(utParameterList, DeleteRemovesTheFirstMatch) {
    utParameterList list;
    list.SetInt(QStringLiteral("a"), 1);
    list.SetDouble(QStringLiteral("a"), 1);
    // The int of the same name comes first but has another type, so it is passed over and remains.
    EXPECT_TRUE(list.DeleteParameter(QStringLiteral("A"), UTP_DOUBLE));
    EXPECT_FALSE(list.DeleteParameter(QStringLiteral("A"), UTP_DOUBLE));
    EXPECT_EQ(list.GetCount(), 1);
    list.DeleteAll();
    EXPECT_TRUE(list.IsEmpty());
}

TEST(utParameterList, CopyFromTakesHiddenEntriesButNotUnsetOnes) {
    utParameterList source;
    source.SetInt(QStringLiteral("_dpdVersion"), 2);
    source.SetDouble(QStringLiteral("Depth"), 3);
    // Append takes over the new parameter, which is unset and so can't be cloned; the copies below
    // leave it out.
    source.Append(std::make_unique<utParameter>());
    utParameterList target;
    target.SetBool(QStringLiteral("old"), true);
    target.CopyFrom(&source);
    EXPECT_EQ(Names(target), (QStringList{QStringLiteral("_dpdVersion"), QStringLiteral("Depth")}));
    source.SetDouble(QStringLiteral("Depth"), 9);
    EXPECT_EQ(target.GetDouble(QStringLiteral("Depth"), 0, false), 3); // a deep copy
    // Copying from null empties the target rather than leaving it as it was.
    target.CopyFrom(nullptr);
    EXPECT_TRUE(target.IsEmpty());

    const utParameterList copied(source);
    // The copy constructor follows the same rule: the source has three entries, one of them unset.
    EXPECT_EQ(copied.GetCount(), 2);
}

TEST(utParameterList, MergeSkipsHiddenAndExistingUnlessAsked) {
    utParameterList other;
    other.SetInt(QStringLiteral("_key"), 1);
    other.SetDouble(QStringLiteral("a"), 10);
    other.SetInt(QString(), 5);
    other.Append(std::make_unique<utParameter>());

    utParameterList own;
    own.SetDouble(QStringLiteral("A"), 1);
    own.SetDouble(QStringLiteral("b"), 2);
    // With both flags off, "_key" is hidden, "a" exists as "A" and the last entry is unset. Only
    // the unnamed one gets in, as it can't match anything.
    own.MergeFrom(&other, false, false);
    EXPECT_EQ(Names(own), (QStringList{QStringLiteral("A"), QStringLiteral("b"), QString()}));
    EXPECT_EQ(own.GetDouble(QStringLiteral("a"), 0, false), 1);

    // Now "_key" is appended, and "A" is removed and "a" appended with 10.
    own.MergeFrom(&other, true, true);
    // The replaced entry moves to the end; the unnamed one comes again.
    EXPECT_EQ(Names(own), (QStringList{QStringLiteral("b"), QString(), QStringLiteral("_key"),
                                       QStringLiteral("a"), QString()}));
    EXPECT_EQ(own.GetDouble(QStringLiteral("a"), 0, false), 10);

    own.MergeFrom(nullptr, true, true);
    // Merging a list into itself must do nothing; walking the list while appending to it would
    // disturb the loop.
    own.MergeFrom(&own, true, true);
    EXPECT_EQ(own.GetCount(), 5);
}

TEST(utParameterObject, CopyAndMergeForwardToTheOwnList) {
    utParameterObject a, b;
    a.SetDouble(QStringLiteral("Depth"), 1);
    a.SetString(QStringLiteral("_name"), QStringLiteral("x"));
    b.CopyParameters(&a);
    EXPECT_EQ(b.m_parameters.GetCount(), 2);
    a.SetDouble(QStringLiteral("Depth"), 2);
    EXPECT_EQ(b.GetDouble(QStringLiteral("Depth"), 0, false), 1);

    utParameterObject c;
    // The last flag admits hidden names. With false only "Depth" arrives; the second merge passes
    // true and brings "_name" as well.
    c.MergeParameters(&a, true, false);
    EXPECT_EQ(c.m_parameters.GetCount(), 1);
    c.MergeParameters(&b.m_parameters, false, true);
    EXPECT_EQ(c.GetString(QStringLiteral("_NAME"), QString(), false), QStringLiteral("x"));
    c.CopyParameters(nullptr);
    EXPECT_TRUE(c.m_parameters.IsEmpty());
}

TEST(utParameterObject, TypedAccessors) {
    utParameterObject o;
    // Stored through the const char* form and read back through the QString form: both reach the
    // same list.
    o.SetDouble("Feed", 1200.0);
    o.SetInt(QStringLiteral("Count"), 3);
    o.SetBool(QStringLiteral("On"), true);
    o.SetUuid(QStringLiteral("Id"), kGuid);
    EXPECT_EQ(o.GetDouble(QStringLiteral("feed"), 0, false), 1200.0);
    EXPECT_EQ(o.GetInt(QStringLiteral("count"), 0, false), 3);
    EXPECT_TRUE(o.GetBool(QStringLiteral("on"), false, false));
    EXPECT_EQ(o.GetUuid(QStringLiteral("ID"), GUID{}, false), kGuid);
    EXPECT_TRUE(o.ParameterExists(QStringLiteral("Id"), UTP_UUID));
}

} // namespace ParameterTest
