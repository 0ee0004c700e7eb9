// The rows of conditions of the advanced search: what each value type accepts, the terms the
// rows give, Group rows, Boolean rows, the fields offered and terms shown as rows again.

#include "SearchUiFixture.h"

#include "model/definitions/EnumerationOption.h"

#include <QDateTimeEdit>
#include <QScrollBar>

#include <cmath>

namespace SearchUiTest {
namespace {

using TermList = SearchUiFixture;

// These tests drive a QNSearchTermList through its combo boxes and date picker, then read the
// result back as validity and as SearchTerm objects. In a row the category decides the fields, the
// field decides the conditions and the kind of value control, and a complete row becomes one term;
// blank rows are passed over. FillRow, Choose and the definition lookups come from the fixture
// side. The definitions in XercesDataElementManager and the static group source are shared beyond
// a single list, so a source set by a test is put back with an empty function.
TEST_F(TermList, RowValuesAcceptedAndRefusedByType)
{
    const struct {
        const char* category;
        const char* field;
        // Holds a SearchTerm condition, or -1 when the row is to be left without one.
        int condition;
        const char* value;
        // Expected answer of IsValid, which also fixes the number of terms: one when true, none
        // when false.
        bool valid;
    } cases[] = {
        {"Technical", "MetadataTechnicalWidth", SearchTerm::IsMoreThan, "0", true},
        {"Technical", "MetadataTechnicalWidth", SearchTerm::IsMoreThan, "42", true},
        {"Technical", "MetadataTechnicalWidth", SearchTerm::IsMoreThan, "042", false},
        {"Technical", "MetadataTechnicalWidth", SearchTerm::IsMoreThan, "-3", false},
        {"Technical", "MetadataTechnicalWidth", SearchTerm::IsMoreThan, "4.2", false},
        {"Technical", "MetadataTechnicalWidth", SearchTerm::IsMoreThan, "", false},
        // Beyond what the term's int holds: refused, not a failure on building the term.
        {"Technical", "MetadataTechnicalWidth", SearchTerm::IsMoreThan, "2147483647", true},
        {"Technical", "MetadataTechnicalWidth", SearchTerm::IsMoreThan, "2147483648", false},
        {"Technical", "MetadataTechnicalWidth", SearchTerm::IsMoreThan, "99999999999999999999", false},
        {"General", "MetadataGeneralLatitude", SearchTerm::Is, "3", true},
        {"General", "MetadataGeneralLatitude", SearchTerm::Is, "-3", true},
        {"General", "MetadataGeneralLatitude", SearchTerm::Is, "3.5", true},
        {"General", "MetadataGeneralLatitude", SearchTerm::Is, "3,5", true},
        {"General", "MetadataGeneralLatitude", SearchTerm::Is, ".5", false},
        {"General", "MetadataGeneralLatitude", SearchTerm::Is, "3.", false},
        {"General", "MetadataGeneralLatitude", SearchTerm::Is, "", false},
        {"Person", "MetadataPersonName", SearchTerm::Is, "", true},
        {"Person", "MetadataPersonName", SearchTerm::IsNot, "", true},
        {"Person", "MetadataPersonName", SearchTerm::BeginsWith, "", false},
        {"Person", "MetadataPersonName", SearchTerm::EndsWith, "", false},
        {"Person", "MetadataPersonName", SearchTerm::Contains, "", false},
        {"Person", "MetadataPersonName", SearchTerm::DoesNotContain, "", false},
        {"Person", "MetadataPersonName", SearchTerm::Contains, "Ann", true},
        // No condition chosen.
        {"Person", "MetadataPersonName", -1, "Ann", false},
    };
    // Each case gets a list of its own, so no text or choice left by the case before can make a
    // row pass.
    for (const auto& c : cases) {
        QNSearchTermList list;
        list.AddRow(false);
        list.AddRow(true);
        FillRow(list, 0, c.category, c.field, c.condition, c.value);
        EXPECT_EQ(list.IsValid(), c.valid) << c.field << " " << c.condition << " '" << c.value << "'";
        // The second row stays blank and adds nothing, so a valid case gives exactly one term. A
        // refused row must give none, so that the two calls never disagree.
        EXPECT_EQ(list.GetTerms().size(), c.valid ? 1u : 0u) << c.field << " '" << c.value << "'";
    }
}

TEST_F(TermList, TermsCarryTheRowsValues)
{
    QNSearchTermList list;
    // The flag is true only for the last row of the batch, here i == 3.
    for (int i = 0; i < 4; ++i)
        list.AddRow(i == 3);
    FillRow(list, 0, "Technical", "MetadataTechnicalWidth", SearchTerm::IsMoreThanOrEqualTo, "42");
    // A comma serves as the decimal sign just like a point: "3,5" comes out below as 3.5.
    FillRow(list, 1, "General", "MetadataGeneralLatitude", SearchTerm::IsLessThan, "3,5");
    // Row 2 stays blank and gives no term.
    FillRow(list, 3, "Person", "MetadataPersonName", SearchTerm::BeginsWith, "Ann O'Neil");

    ASSERT_TRUE(list.IsValid());
    const std::vector<SearchTerm> terms = list.GetTerms();
    // Stops the test here on a wrong count, as the indexing below would otherwise run past the
    // end. Rows 0, 1 and 3 become terms 0, 1 and 2: row order is kept and the blank row leaves no
    // gap.
    ASSERT_EQ(terms.size(), 3u);
    XercesDataElementManager& d = XercesDataElementManager::Instance();
    // Categories and fields are compared by address, so a term must point at the manager's own
    // definition and not at an equal one.
    EXPECT_EQ(terms[0].GetCategory(), d.CategoryByName("Technical"));
    EXPECT_EQ(terms[0].GetField(), d.FieldByKey("Technical", "MetadataTechnicalWidth"));
    EXPECT_EQ(terms[0].GetValueType(), "Integer");
    EXPECT_EQ(terms[0].GetCondition(), SearchTerm::IsMoreThanOrEqualTo);
    EXPECT_EQ(terms[0].GetIntValue(), 42);
    EXPECT_EQ(terms[1].GetValueType(), "Real");
    EXPECT_EQ(terms[1].GetCondition(), SearchTerm::IsLessThan);
    EXPECT_DOUBLE_EQ(terms[1].GetRealValue(), 3.5);
    EXPECT_EQ(terms[2].GetValueType(), "String");
    // The apostrophe stays as typed, neither doubled nor removed; the term carries the plain text.
    EXPECT_EQ(terms[2].GetStringValue(), "Ann O'Neil");
}

// One list is taken from wholly blank to usable, so each step also shows that the state before it
// does not linger.
TEST_F(TermList, UntouchedRowsAndHalfFilledRowsAreRefused)
{
    QNSearchTermList list;
    list.AddRow(false);
    list.AddRow(true);
    EXPECT_FALSE(list.IsValid()) << "every row blank";
    EXPECT_TRUE(list.GetTerms().empty());

    // The "not set" category chosen by hand is still a blank row.
    FillRow(list, 1, "NotSet", "", -1);
    EXPECT_FALSE(list.IsValid());

    // A category without a field has no conditions to choose from.
    FillRow(list, 0, "Technical", "", -1);
    // Conditions depend on the type of the field, so the combo stays empty until a field is
    // chosen, and the row counts as half filled.
    EXPECT_EQ(list.OperatorCombo(0)->count(), 0);
    EXPECT_FALSE(list.IsValid());

    // Row 1 is still "not set" at this point. The list becomes valid all the same, with row 0
    // giving its only term.
    FillRow(list, 0, "Technical", "MetadataTechnicalCamera", SearchTerm::Contains, "Can");
    EXPECT_TRUE(list.IsValid());
    EXPECT_EQ(list.GetTerms().size(), 1u);
}

TEST_F(TermList, GroupRowsOfferGroupsAndBuildGroupNameTerms)
{
    // The source is static and outlives the list. It is set before the row turns into a Group row,
    // because that is when the group names are needed.
    QNSearchTermList::SetGroupSource([] { return std::vector<std::string>{"Holiday", "Work"}; });
    QNSearchTermList list;
    list.AddRow(true);
    FillRow(list, 0, "Group", "", -1);

    // There is no field to choose in a Group row: the term gets MetadataGroupName by itself, as
    // checked further down.
    EXPECT_FALSE(list.FieldCombo(0)->isEnabled());
    QComboBox* conditions = list.OperatorCombo(0);
    ASSERT_EQ(conditions->count(), 2);
    // The condition code travels in the item data and the text only shows it, so the position in
    // the combo need not match the code.
    EXPECT_EQ(conditions->itemData(0).toInt(), SearchTerm::BelongsTo);
    EXPECT_EQ(conditions->itemData(1).toInt(), SearchTerm::DoesNotBelongTo);
    EXPECT_EQ(conditions->itemText(0).toStdString(), XercesLabelFile::Instance().GetConditionLabel(2));
    QComboBox* groups = list.ValueCombo(0);
    ASSERT_EQ(groups->count(), 2);
    EXPECT_EQ(groups->itemText(1), QStringLiteral("Work"));

    // By the item data above, index 1 is DoesNotBelongTo. A condition alone leaves the row half
    // filled, since no group is preselected.
    Choose(conditions, 1);
    EXPECT_FALSE(list.IsValid()) << "no group chosen yet";
    Choose(groups, 1);
    ASSERT_TRUE(list.IsValid());
    const std::vector<SearchTerm> terms = list.GetTerms();
    ASSERT_EQ(terms.size(), 1u);
    XercesDataElementManager& d = XercesDataElementManager::Instance();
    EXPECT_EQ(terms[0].GetCategory(), d.CategoryByName("Group"));
    EXPECT_EQ(terms[0].GetField(), d.FieldByKey("Group", "MetadataGroupName"));
    EXPECT_EQ(terms[0].GetValueType(), "Group");
    EXPECT_EQ(terms[0].GetCondition(), SearchTerm::DoesNotBelongTo);
    // A group is carried by its name in the string value, not by an id or its position in the
    // combo.
    EXPECT_EQ(terms[0].GetStringValue(), "Work");

    // Changing the category brings the field column back.
    FillRow(list, 0, "Technical", "", -1);
    EXPECT_TRUE(list.FieldCombo(0)->isEnabled());
    // The group names must go with the category, or a Technical row would offer groups as values.
    EXPECT_EQ(list.ValueCombo(0)->count(), 0);
    // An empty function brings back the default source, which the next test relies on.
    QNSearchTermList::SetGroupSource({});
}

// Sets no source, so the names have to come through the default one; a source still in force from
// another test would hide a failure here.
TEST_F(TermList, DefaultGroupSourceReadsTheCatalogue)
{
    QNSearchTermList list;
    list.AddRow(true);
    FillRow(list, 0, "Group", "", -1);
    QComboBox* groups = list.ValueCombo(0);
    ASSERT_EQ(groups->count(), 2);
    EXPECT_EQ(groups->itemText(0), QStringLiteral("Holiday"));
    EXPECT_EQ(groups->itemText(1), QStringLiteral("Work"));
}

TEST_F(TermList, BooleanRowNeverPassesWithoutAValue)
{
    XercesDataElementManager& d = XercesDataElementManager::Instance();
    // Switched on before the row lists the fields of General, so that the Boolean field can be
    // picked there.
    d.FieldByKey("General", "MetadataGeneralCataloguingComplete")->SetSearch(true);
    QNSearchTermList list;
    list.AddRow(true);
    // First an enumeration with a chosen value, then the Boolean field in the same row.
    FillRow(list, 0, "General", "MetadataGeneralLight", SearchTerm::Is);
    // Leaves a real choice in the value combo, which is what could wrongly be carried over to the
    // Boolean field.
    Choose(list.ValueCombo(0), 1);
    ASSERT_TRUE(list.IsValid());

    FillRow(list, 0, "General", "MetadataGeneralCataloguingComplete", SearchTerm::Is);
    EXPECT_EQ(list.OperatorCombo(0)->count(), 1);
    // The combo itself stays in place for a Boolean field, only without entries. The check comes
    // first because the next line uses the pointer.
    ASSERT_NE(list.ValueCombo(0), nullptr);
    EXPECT_EQ(list.ValueCombo(0)->count(), 0) << "the light options must not stay";
    EXPECT_FALSE(list.IsValid());
    EXPECT_TRUE(list.GetTerms().empty());
}

TEST_F(TermList, FieldsOfferedFollowTheirFlags)
{
    XercesDataElementManager& d = XercesDataElementManager::Instance();
    // Builds a fresh list on each call, so the fields are gathered under the flags as they stand
    // at that moment. A negative index means the field is not in the combo.
    auto offered = [&](const char* key) {
        QNSearchTermList list;
        list.AddRow(true);
        FillRow(list, 0, "Technical", "", -1);
        return IndexOfDefinition(list.FieldCombo(0), d.FieldByKey("Technical", key)) >= 0;
    };
    // Width and height follow the Size field, whatever their own flags say.
    FieldDefinition* size = d.FieldByKey("Technical", "MetadataTechnicalSize");
    FieldDefinition* width = d.FieldByKey("Technical", "MetadataTechnicalWidth");
    ASSERT_TRUE(size->IsActive());
    // The width's own flag is set against the expected result both times: off while Size is
    // active, and on once Size is inactive. Following the wrong flag would therefore fail in
    // either half.
    width->SetSearch(false);
    EXPECT_TRUE(offered("MetadataTechnicalWidth"));
    EXPECT_TRUE(offered("MetadataTechnicalHeight"));
    EXPECT_FALSE(offered("MetadataTechnicalSize")) << "Size is no search field";
    size->SetActive(false);
    width->SetSearch(true);
    EXPECT_FALSE(offered("MetadataTechnicalWidth"));
    EXPECT_FALSE(offered("MetadataTechnicalHeight"));

    d.FieldByKey("Technical", "MetadataTechnicalCamera")->SetActive(false);
    EXPECT_FALSE(offered("MetadataTechnicalCamera"));
    // Scanner is the counter-check: switching Camera off must not take its neighbours with it.
    EXPECT_TRUE(offered("MetadataTechnicalScanner"));

    // Inactive categories are not offered at all; "not set" always comes first.
    d.CategoryByName("Author")->SetActive(false);
    QNSearchTermList list;
    list.AddRow(true);
    EXPECT_EQ(ItemDefinition(list.CategoryCombo(0), 0), d.CategoryByName("NotSet"));
    EXPECT_LT(IndexOfDefinition(list.CategoryCombo(0), d.CategoryByName("Author")), 0);
    // Greater than 0 rather than at least 0, because index 0 belongs to "not set".
    EXPECT_GT(IndexOfDefinition(list.CategoryCombo(0), d.CategoryByName("Technical")), 0);
}

TEST_F(TermList, ValueControlFollowsTheFieldType)
{
    QNSearchTermList list;
    list.AddRow(true);
    FillRow(list, 0, "General", "MetadataGeneralCreationDate", SearchTerm::IsLessThan);
    // A row has either a combo or a date picker, and the getter of the other gives null.
    EXPECT_EQ(list.ValueCombo(0), nullptr);
    ASSERT_NE(list.DatePicker(0), nullptr);
    // The value control's name is 50300 plus the row, whichever kind it is, so a picker in row 0
    // has the same name as a combo there.
    EXPECT_EQ(list.DatePicker(0)->objectName(), QStringLiteral("id50300"));
    // A date picker holds a date from the start, so the row is complete once its condition is
    // chosen.
    EXPECT_TRUE(list.IsValid());

    FillRow(list, 0, "General", "MetadataGeneralCreationCountry", SearchTerm::Is);
    EXPECT_EQ(list.DatePicker(0), nullptr);
    ASSERT_NE(list.ValueCombo(0), nullptr);
    // Countries can only be picked from the list, while the camera further down also takes free
    // text.
    EXPECT_FALSE(list.ValueCombo(0)->isEditable());
    // The equal counts also mean that no blank entry is added to the countries.
    EXPECT_EQ(list.ValueCombo(0)->count(),
              static_cast<int>(XercesDataElementManager::Instance().Countries().size()));

    FillRow(list, 0, "Technical", "MetadataTechnicalCamera", SearchTerm::Is);
    EXPECT_TRUE(list.ValueCombo(0)->isEditable());
    EXPECT_EQ(list.ValueCombo(0)->objectName(), QStringLiteral("id50300"));
}

TEST_F(TermList, TermsShownAsRowsComeBackTheSame)
{
    QNSearchTermList::SetGroupSource([] { return std::vector<std::string>{"Holiday", "Work"}; });
    XercesDataElementManager& d = XercesDataElementManager::Instance();
    // Makes a term with everything but its value. The value type is taken from the field, so it
    // cannot differ from what a row would give for that field.
    auto term = [&](const char* category, const char* key, int condition) {
        SearchTerm t;
        t.SetCategory(d.CategoryByName(category));
        t.SetField(d.FieldByKey(category, key));
        t.SetValueType(t.GetField()->GetFieldType());
        t.SetCondition(condition);
        return t;
    };
    std::vector<SearchTerm> shown;
    SearchTerm group = term("Group", "MetadataGroupName", SearchTerm::BelongsTo);
    group.SetStringValue("Work");
    shown.push_back(group);
    SearchTerm date = term("General", "MetadataGeneralCreationDate", SearchTerm::IsMoreThan);
    // The time parts are unknown and must not come back as midnight. The day exists only in a leap
    // year.
    date.SetDateTimeValue(DateTime(2004, 2, 29, DateTime::Unknown, DateTime::Unknown, DateTime::Unknown));
    shown.push_back(date);
    SearchTerm time = term("General", "MetadataGeneralCreationTime", SearchTerm::IsLessThanOrEqualTo);
    time.SetDateTimeValue(DateTime(DateTime::Unknown, DateTime::Unknown, DateTime::Unknown, 7, 5, 9));
    shown.push_back(time);
    // Six significant digits would give "1.23457e+06", which the row itself refuses.
    SearchTerm real = term("General", "MetadataGeneralAltitude", SearchTerm::Is);
    real.SetRealValue(1234567.5);
    shown.push_back(real);
    SearchTerm tiny = term("General", "MetadataGeneralLatitude", SearchTerm::IsNot);
    // Exponent notation would write this as "-1.2e-05", so it needs plain decimals to be accepted
    // by the row again.
    tiny.SetRealValue(-0.000012);
    shown.push_back(tiny);
    SearchTerm integer = term("Technical", "MetadataTechnicalWidth", SearchTerm::IsLessThan);
    integer.SetIntValue(1024);
    shown.push_back(integer);
    SearchTerm option = term("General", "MetadataGeneralLight", SearchTerm::IsNot);
    // Options are stored by database code and not by position; taking the last one makes the two
    // less easily confused.
    option.SetIntValue(d.OptionsOfFieldKey("MetadataGeneralLight")->back()->GetDBCode());
    shown.push_back(option);
    SearchTerm language = term("Person", "MetadataPersonLanguage", SearchTerm::Is);
    language.SetIntValue(d.Languages().at(3)->GetDBCode());
    shown.push_back(language);
    SearchTerm text = term("Comment", "MetadataCommentCommentText", SearchTerm::EndsWith);
    text.SetStringValue("fin");
    shown.push_back(text);

    QNSearchTermList list;
    for (std::size_t i = 0; i < shown.size(); ++i)
        list.AddRow(i + 1 == shown.size());
    for (std::size_t i = 0; i < shown.size(); ++i)
        list.ShowTerm(static_cast<int>(i), shown[i]);
    // Row 3 is the altitude, after group, date and time. The text is checked too, as it is what
    // the row reads its value from.
    EXPECT_EQ(list.ValueCombo(3)->currentText(), QStringLiteral("1234567.5"));

    ASSERT_TRUE(list.IsValid());
    const std::vector<SearchTerm> back = list.GetTerms();
    ASSERT_EQ(back.size(), shown.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(shown[i].GetField()->GetLabel());
        EXPECT_EQ(back[i].GetCategory(), shown[i].GetCategory());
        EXPECT_EQ(back[i].GetField(), shown[i].GetField());
        EXPECT_EQ(back[i].GetCondition(), shown[i].GetCondition());
        EXPECT_EQ(back[i].GetValueType(), shown[i].GetValueType());
        // Compared for each type: a row that is not about text must leave the string value as it
        // was in the term shown.
        EXPECT_EQ(back[i].GetStringValue(), shown[i].GetStringValue());
        const std::string type = shown[i].GetValueType();
        if (type == "Integer" || type == "Enumeration" || type == "Language") {
            EXPECT_EQ(back[i].GetIntValue(), shown[i].GetIntValue());
        }
        if (type == "Real") {
            // Exact equality is meant here: the text has to read back as the very same double, not
            // a near one.
            EXPECT_EQ(back[i].GetRealValue(), shown[i].GetRealValue());
        }
        if (type == "Date" || type == "Time") {
            // Date and time are joined for both types, so a difference in either half counts.
            EXPECT_EQ(back[i].GetDateTimeValue().GetDateFixedText() + back[i].GetDateTimeValue().GetTimeFixedText(),
                      shown[i].GetDateTimeValue().GetDateFixedText() + shown[i].GetDateTimeValue().GetTimeFixedText());
        }
    }
    QNSearchTermList::SetGroupSource({});
}

TEST_F(TermList, RowsStackThirtyPixelsApartAndRemoveFromTheEnd)
{
    QNSearchTermList list;
    // Eight rows of 30 pixels need 240, more than the 125 given, so the list has to scroll.
    list.resize(488, 125);
    list.show();
    for (int i = 0; i < 8; ++i)
        list.AddRow(true);
    // Scrolled to the end before the ninth row is added: its position must count from the top of
    // the content and not from what is visible.
    list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
    EXPECT_GT(list.verticalScrollBar()->maximum(), 0);
    list.AddRow(true);
    for (int i = 0; i < list.RowCount(); ++i) {
        // For the ninth row, i = 8, this gives y = 245 and the names id50008 and id50308.
        EXPECT_EQ(list.CategoryCombo(i)->y(), 30 * i + 5) << i;
        EXPECT_EQ(list.CategoryCombo(i)->objectName(), QStringLiteral("id%1").arg(50000 + i));
        EXPECT_EQ(list.ValueCombo(i)->objectName(), QStringLiteral("id%1").arg(50300 + i));
    }
    EXPECT_EQ(list.widget()->height(), 9 * 30);
    // RemoveLastRow answers false once no row is left, which ends the loop.
    while (list.RemoveLastRow(true)) {
    }
    EXPECT_EQ(list.RowCount(), 0);
    EXPECT_FALSE(list.RemoveLastRow(true));
    list.ResetRows();
    // Resetting gives the two starting rows even when the list was emptied completely.
    EXPECT_EQ(list.RowCount(), 2);
}

// Needs no fixture, as RealToText is static and works on the number alone.
TEST(RealText, ShortestFixedTextThatReadsBack)
{
    EXPECT_EQ(QNSearchTermList::RealToText(1234567.5), "1234567.5");
    EXPECT_EQ(QNSearchTermList::RealToText(0.5), "0.5");
    // A whole number gets no decimal point, since a row refuses "3.".
    EXPECT_EQ(QNSearchTermList::RealToText(-3), "-3");
    // Large values are written out in full, as an exponent would not be accepted by a row.
    EXPECT_EQ(QNSearchTermList::RealToText(1e20), "100000000000000000000");
    EXPECT_EQ(QNSearchTermList::RealToText(0.1), "0.1");
}

} // namespace
} // namespace SearchUiTest
