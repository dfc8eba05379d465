/*
 * Checks that reading stored JSON into model types fails with a DecodingError whose kind and
 * sentence match a table of bad inputs. Each row pairs a type name, a reader that calls fromJson
 * for that type, the JSON text, and the expected kind and description. The parameterised test
 * parses the text, runs the reader, and compares the kind, the description and what(). A separate
 * test covers an undefined value.
 */
#include "Support/DecodingError.h"

#include "Model/Classification.h"
#include "Model/Explanation.h"
#include "Model/Fact.h"
#include "Model/ModuleID.h"
#include "Model/Regeneration.h"
#include "Support/QtValues.h"

#include <gtest/gtest.h>
#include <functional>
#include <ostream>

namespace plenwick {

namespace {

using Kind = DecodingError::Kind;
using Reader = std::function<void(const QJsonValue&)>;

// Erases the target type so that rows for different types share one table; the decoded value is
// cast to void because only the throw matters.
template <typename T>
Reader reader()
{
    return [](const QJsonValue& value) { (void)fromJson<T>(value); };
}

struct BadInput {
    const char* type;
    Reader read;
    const char* stored;
    Kind kind;
    const char* description;
};

// Names a parameterised case by its type and stored text, so a failing row can be picked out in
// the test output.
std::ostream& operator<<(std::ostream& out, const BadInput& c)
{
    return out << c.type << " from " << c.stored;
}

// Shared sentence for an object whose keys are not exactly one recognised case: Regeneration rows
// with zero keys, two or three keys, or one wrongly cased key all expect this typeMismatch.
const char* const kOneKey = "Invalid number of keys found, expected one.";

// The rows show a split: a key that is absent gives keyNotFound, while a key that is present with
// the wrong type gives typeMismatch naming the key. A null "facts" counts as a mismatch, not a
// missing key, and a Regeneration case's payload must sit under "_0".
const BadInput kBadInputs[] = {
    {"ModuleID", reader<ModuleID>(), R"("Xcode")", Kind::dataCorrupted,
     "Cannot initialize ModuleID from invalid String value Xcode"},
    {"ModuleID", reader<ModuleID>(), R"("")", Kind::dataCorrupted,
     "Cannot initialize ModuleID from invalid String value "},
    {"ModuleID", reader<ModuleID>(), "3", Kind::typeMismatch,
     "Expected to decode a string but found a number instead."},
    {"ModuleID", reader<ModuleID>(), "null", Kind::typeMismatch, "Expected to decode a string but found null instead."},
    {"Classification", reader<Classification>(), R"("Safe")", Kind::dataCorrupted,
     "Cannot initialize Classification from invalid String value Safe"},
    {"Classification", reader<Classification>(), "{}", Kind::typeMismatch,
     "Expected to decode a string but found an object instead."},
    {"Regeneration", reader<Regeneration>(), "{}", Kind::typeMismatch, kOneKey},
    {"Regeneration", reader<Regeneration>(), R"({"command":{"_0":"make"},"action":{"_0":"Reopen."}})",
     Kind::typeMismatch, kOneKey},
    {"Regeneration", reader<Regeneration>(), R"({"command":{"_0":"a"},"action":{"_0":"b"},"automatic":{"_0":"c"}})",
     Kind::typeMismatch, kOneKey},
    {"Regeneration", reader<Regeneration>(), R"({"Command":{"_0":"make"}})", Kind::typeMismatch, kOneKey},
    {"Regeneration", reader<Regeneration>(), R"({"command":{}})", Kind::keyNotFound,
     R"(No value associated with key "_0".)"},
    {"Regeneration", reader<Regeneration>(), R"({"command":{"0":"make"}})", Kind::keyNotFound,
     R"(No value associated with key "_0".)"},
    {"Regeneration", reader<Regeneration>(), R"({"command":{"_0":5}})", Kind::typeMismatch,
     R"(Expected to decode a string at key "_0" but found a number instead.)"},
    {"Regeneration", reader<Regeneration>(), R"({"command":"make"})", Kind::typeMismatch,
     "Expected to decode an object but found a string instead."},
    {"Regeneration", reader<Regeneration>(), R"(["command"])", Kind::typeMismatch,
     "Expected to decode an object but found an array instead."},
    {"Explanation", reader<Explanation>(), R"({"whatItIs":"a","whatHappensNext":"b"})", Kind::keyNotFound,
     R"(No value associated with key "facts".)"},
    {"Explanation", reader<Explanation>(), R"({"whatItIs":"a","whatHappensNext":"b","facts":null})", Kind::typeMismatch,
     R"(Expected to decode an array at key "facts" but found null instead.)"},
    {"Explanation", reader<Explanation>(), R"({"whatHappensNext":"b","facts":[]})", Kind::keyNotFound,
     R"(No value associated with key "whatItIs".)"},
    {"Explanation", reader<Explanation>(), R"({"whatItIs":"a","facts":[]})", Kind::keyNotFound,
     R"(No value associated with key "whatHappensNext".)"},
    {"Explanation", reader<Explanation>(), R"({"whatItIs":true,"whatHappensNext":"b","facts":[]})", Kind::typeMismatch,
     R"(Expected to decode a string at key "whatItIs" but found a truth value instead.)"},
    {"Explanation", reader<Explanation>(), R"({"whatItIs":"a","whatHappensNext":"b","whySuggested":5,"facts":[]})",
     Kind::typeMismatch, R"(Expected to decode a string at key "whySuggested" but found a number instead.)"},
    {"Explanation", reader<Explanation>(), R"({"whatItIs":"a","whatHappensNext":"b","regeneratedBy":{},"facts":[]})",
     Kind::typeMismatch, kOneKey},
    {"Explanation", reader<Explanation>(), R"({"whatItIs":"a","whatHappensNext":"b","facts":[{"label":"x"}]})",
     Kind::keyNotFound, R"(No value associated with key "value".)"},
    {"Explanation", reader<Explanation>(), R"({"whatItIs":"a","whatHappensNext":"b","facts":["x"]})",
     Kind::typeMismatch, "Expected to decode an object but found a string instead."},
    {"Fact", reader<Fact>(), R"({"value":"x"})", Kind::keyNotFound, R"(No value associated with key "label".)"},
    {"Fact", reader<Fact>(), R"({"label":"x","value":1})", Kind::typeMismatch,
     R"(Expected to decode a string at key "value" but found a number instead.)"},
    {"Fact", reader<Fact>(), R"(["x","y"])", Kind::typeMismatch,
     "Expected to decode an object but found an array instead."},
};

} // namespace

class StoredFormRejects : public ::testing::TestWithParam<BadInput> {};

TEST_P(StoredFormRejects, WithATypedErrorCarryingItsSentence)
{
    const BadInput c = GetParam();
    // Treats an undefined result as unparsable table text, so a typo in a row fails as such
    // instead of passing as a decoding error.
    const QJsonValue stored = testkit::parseJson(c.stored);
    ASSERT_FALSE(stored.isUndefined()) << "the table's JSON text does not parse";
    try {
        c.read(stored);
        // Reached only if the reader returns normally; any exception other than DecodingError
        // escapes the catch and gtest reports it as a failure.
        FAIL() << "read a value from bad input";
    } catch (const DecodingError& error) {
        EXPECT_EQ(error.kind(), c.kind);
        EXPECT_EQ(error.description(), QString::fromUtf8(c.description));
        // Reads the sentence through the std::exception base, so code catching std::exception sees
        // the same UTF-8 text as description().
        const std::exception& base = error;
        EXPECT_STREQ(base.what(), c.description);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StoredFormRejects, ::testing::ValuesIn(kBadInputs));

TEST(StoredFormRejects, AMissingValue)
{
    // An undefined value is also rejected, for a plain string type and for an object type alike;
    // only the exception type is checked here.
    EXPECT_THROW(fromJson<ModuleID>(QJsonValue(QJsonValue::Undefined)), DecodingError);
    EXPECT_THROW(fromJson<Explanation>(QJsonValue(QJsonValue::Undefined)), DecodingError);
}

} // namespace plenwick
