/*
 * Checks that JSON text fills plain structs and that structs are written back as JSON. A struct
 * describes itself through the table its JsonMembers returns, and both Read and Write go by that
 * table; Inner and Outer are the sample records. Read either fills the record or returns a Status
 * whose text names the member at fault. The Document tests work one level lower, on parsed nodes,
 * and ReadRecord links the two by filling a record from a node.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/json/read.h"
#include "engine/json/write.h"

namespace engine::json {
namespace {

struct Inner {
  std::string id;
  int32_t seat = -1;
  // Each entry ties a JSON key to a member; a member left out of the table would be neither read
  // nor written.
  static constexpr auto JsonMembers() { return Members(Field("id", &Inner::id), Field("seat", &Inner::seat)); }
};

// Has one member for each kind the reader must handle. Most plain members start at a value other
// than zero, so a reader that cleared an absent member would be caught. The optionals keep
// "absent" apart from "empty".
struct Outer {
  std::string name = "default";
  int32_t count = 7;
  float scale = 1.5f;
  double ratio = 0.25;
  bool flag = false;
  std::vector<float> weights;
  std::optional<std::vector<std::string>> urls;
  std::optional<Inner> inner;
  std::vector<Inner> list;
  std::vector<std::map<std::string, std::string>> tags;
  std::optional<std::string> note;
  static constexpr auto JsonMembers() {
    return Members(Field("name", &Outer::name), Field("count", &Outer::count), Field("scale", &Outer::scale),
                   Field("ratio", &Outer::ratio), Field("flag", &Outer::flag), Field("weights", &Outer::weights),
                   Field("urls", &Outer::urls), Field("inner", &Outer::inner), Field("list", &Outer::list),
                   Field("tags", &Outer::tags), Field("note", &Outer::note));
  }
};

TEST(JsonRead, FillsEveryKindOfMember) {
  Outer o;
  // Also covers an integer given for a float, an exponent, and an unknown member with nested
  // content, which is skipped without an error.
  const Status read = Read(R"({"name":"名字","count":-3,"scale":2,"ratio":0.5,"flag":true,"weights":[0.5,1,-2e-1],
                       "urls":["a","b"],"inner":{"id":"x","seat":4},"list":[{"id":"p"},{"seat":2}],
                       "tags":[{"id":"u1","volume":"0.7"}],"note":"n","extra":{"ignored":[1,2]}})",
                           o);
  ASSERT_TRUE(read) << read.Error();
  EXPECT_EQ(o.name, "名字");
  EXPECT_EQ(o.count, -3);
  EXPECT_FLOAT_EQ(o.scale, 2.0f);
  EXPECT_DOUBLE_EQ(o.ratio, 0.5);
  EXPECT_TRUE(o.flag);
  EXPECT_EQ(o.weights, (std::vector<float>{0.5f, 1.0f, -0.2f}));
  ASSERT_TRUE(o.urls);
  EXPECT_EQ(*o.urls, (std::vector<std::string>{"a", "b"}));
  ASSERT_TRUE(o.inner);
  EXPECT_EQ(o.inner->id, "x");
  EXPECT_EQ(o.inner->seat, 4);
  ASSERT_EQ(o.list.size(), 2u);
  EXPECT_EQ(o.list[0].id, "p");
  EXPECT_EQ(o.list[0].seat, -1);  // absent in the element: its default
  EXPECT_EQ(o.list[1].id, "");
  EXPECT_EQ(o.list[1].seat, 2);
  ASSERT_EQ(o.tags.size(), 1u);
  EXPECT_EQ(o.tags[0].at("volume"), "0.7");
  EXPECT_EQ(o.note, "n");
}

TEST(JsonRead, AbsentAndNullMembersKeepTheirDefaults) {
  // Null counts as absent even for members that are not optional. That holds for members only: a
  // null inside an array of numbers is an error, as the next test shows.
  for (const char* text : {"{}", R"({"name":null,"count":null,"urls":null,"inner":null,"note":null})"}) {
    Outer o;
    const Status read = Read(text, o);
    ASSERT_TRUE(read) << text << ": " << read.Error();
    EXPECT_EQ(o.name, "default") << text;
    EXPECT_EQ(o.count, 7) << text;
    EXPECT_FLOAT_EQ(o.scale, 1.5f);
    EXPECT_FALSE(o.urls) << text;
    EXPECT_FALSE(o.inner) << text;
    EXPECT_FALSE(o.note) << text;
  }
  // An empty array is not an absent one.
  Outer o;
  ASSERT_TRUE(Read(R"({"urls":[]})", o));
  ASSERT_TRUE(o.urls);
  EXPECT_TRUE(o.urls->empty());
}

TEST(JsonRead, WrongTypesFailWithTheMemberNamed) {
  struct Case {
    const char* text;
    const char* message;
  };
  // The path in a message grows with the nesting: an index for array elements, a dot for members
  // and map keys, and no path when the root itself is wrong. 4294967296 is 2^32, too big for
  // int32_t; 18446744073709551615 is 2^64 - 1 and does not even fit a signed 64-bit integer. 1e300
  // is a valid double but far past the largest float, about 3.4e38.
  const Case cases[] = {
      {R"({"count":"3"})", R"(member "count": expected an integer, got a string)"},
      {R"({"count":1.5})", R"(member "count": expected an integer, got a number with a fraction)"},
      {R"({"count":4294967296})", R"(member "count": integer out of range)"},
      {R"({"count":18446744073709551615})", R"(member "count": integer out of range)"},
      {R"({"scale":"big"})", R"(member "scale": expected a number, got a string)"},
      {R"({"scale":1e300})", R"(member "scale": number out of range)"},
      {R"({"flag":1})", R"(member "flag": expected a boolean, got an integer)"},
      {R"({"name":42})", R"(member "name": expected a string, got an integer)"},
      {R"({"weights":{"a":1}})", R"(member "weights": expected an array, got an object)"},
      {R"({"weights":[0.1,"x"]})", R"(member "weights[1]": expected a number, got a string)"},
      {R"({"weights":[0.1,null]})", R"(member "weights[1]": expected a number, got null)"},
      {R"({"inner":[1]})", R"(member "inner": expected an object, got an array)"},
      {R"({"list":[{"id":"a"},{"seat":true}]})", R"(member "list[1].seat": expected an integer, got a boolean)"},
      {R"({"tags":[{"id":"u","volume":0.5}]})", R"(member "tags[0].volume": expected a string, got a number)"},
      {R"([1,2])", "expected an object, got an array"},
      {R"("text")", "expected an object, got a string"},
  };
  for (const Case& c : cases) {
    Outer o;
    // Differs from the struct's default, so a failed read that reset the record would be noticed
    // as well.
    o.name = "kept";
    const Status read = Read(c.text, o);
    EXPECT_FALSE(read) << c.text;
    EXPECT_EQ(read.Error(), c.message) << c.text;
    EXPECT_EQ(o.name, "kept") << "a failed read leaves the record as it was: " << c.text;
  }
}

TEST(JsonRead, IntegralNumbersAreIntegers) {
  Outer o;
  // What counts is the value, not the spelling: 3.0 has no fraction and is accepted, while 1.5 is
  // refused in the test above.
  ASSERT_EQ(Read(R"({"count":3.0})", o).Error(), "");
  EXPECT_EQ(o.count, 3);
  ASSERT_EQ(Read(R"({"count":-2147483648})", o).Error(), "");
  EXPECT_EQ(o.count, INT32_MIN);
}

TEST(JsonRead, DepthIsCheckedBeforeParsing) {
  // Builds nested arrays: a depth of 3 gives [[[]]].
  auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  EXPECT_TRUE(WithinDepth(nested(64), 64));
  EXPECT_FALSE(WithinDepth(nested(65), 64));
  // Brackets inside strings, escaped quotes included, do not count.
  EXPECT_TRUE(WithinDepth(R"({"a":"[[[[\"[[[[","b":[1]})", 2));
  // Here the backslash is itself escaped, so the quote after it closes the string and the brackets
  // behind it count: one object and two arrays make 3, over the limit of 2. Taking that quote as
  // escaped would hide the arrays.
  EXPECT_FALSE(WithinDepth(R"({"a":"\\","b":[[1]]})", 2));

  Outer o;
  // The depth sits in a member the record does not know, so skipping unknown members must not get
  // round the limit.
  const std::string deep = R"({"extra":)" + nested(100000) + "}";
  const Status tooDeep = Read(deep, o);
  EXPECT_FALSE(tooDeep);
  EXPECT_EQ(tooDeep.Error(), "nested deeper than 64 levels");
  // The third argument sets the limit. An object within an object is two levels, so 1 fails and 2
  // passes.
  EXPECT_FALSE(Read(R"({"inner":{"id":"x"}})", o, 1));
  EXPECT_EQ(Read(R"({"inner":{"id":"x"}})", o, 2).Error(), "");
}

TEST(JsonRead, EveryTruncationOfAValidTextFailsCleanly) {
  // Holds multi-byte characters, an escaped quote, numbers and nesting, so that the cuts also fall
  // inside each of these.
  const std::string text = R"({"name":"名字","weights":[0.5,1],"list":[{"id":"p","seat":3}],"note":"a\"b"})";
  Outer full;
  ASSERT_EQ(Read(text, full).Error(), "");
  for (size_t n = 0; n < text.size(); ++n) {
    Outer o;
    // The view ends at the cut, but the rest of the valid text still follows in memory. A reader
    // that ran past the given length would find it and wrongly succeed.
    const Status read = Read(std::string_view(text).substr(0, n), o);
    EXPECT_FALSE(read) << n;
    EXPECT_FALSE(read.Error().empty());
  }
}

TEST(JsonRead, NotJsonIsReported) {
  Outer o;
  const Status read = Read("not json", o);
  EXPECT_FALSE(read);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test; the
  // detail in the parentheses is left open.
  EXPECT_EQ(read.Error().rfind("not valid JSON (", 0), 0u) << read.Error();
}

TEST(JsonDocument, NodesIterateAndPrint) {
  Document doc;
  ASSERT_EQ(doc.Parse(R"({"b":[1, 2.5, "x", null, true], "a": {"k": "v"}})").Error(), "");
  Node root = doc.Root();
  Node b;
  ASSERT_TRUE(root.Find("b", b));
  std::vector<Kind> kinds;
  for (Node n : b) kinds.push_back(n.GetKind());
  EXPECT_EQ(kinds, (std::vector<Kind>{Kind::Integer, Kind::Number, Kind::String, Kind::Null, Kind::Bool}));
  EXPECT_EQ(b.Size(), 5u);
  std::vector<std::string> keys;
  for (MemberIterator it = root.MembersBegin(); it != root.MembersEnd(); ++it) keys.emplace_back(it.Key());
  // Members come in the order of the text, not sorted by key.
  EXPECT_EQ(keys, (std::vector<std::string>{"b", "a"}));
  Node a;
  ASSERT_TRUE(root.Find("a", a));
  EXPECT_EQ(a.ToJson(), R"({"k":"v"})");
  Node missing;
  // A failed Find leaves a null node that can still be asked for its size.
  EXPECT_FALSE(root.Find("c", missing));
  EXPECT_TRUE(missing.IsNull());
  EXPECT_EQ(missing.Size(), 0u);
}

TEST(JsonDocument, StringsParseInPlaceWithRoomAndByCopyWithout) {
  Document doc;
  std::string roomy;
  // The room must be reserved before the text is assigned: the short literal then reuses the
  // larger buffer and leaves at least kParsePadding bytes free behind it.
  roomy.reserve(64 + kParsePadding);
  roomy = R"({"id":"in place","seat":1})";
  std::string tight = R"({"id":"copied","seat":2})";
  tight.shrink_to_fit();
  // One document serves both parses, so the second must fully replace the first.
  for (const std::string* text : {&roomy, &tight}) {
    ASSERT_EQ(doc.ParseInPlace(*text).Error(), "");
    Inner i;
    ASSERT_EQ(ReadRecord(doc.Root(), i).Error(), "");
    EXPECT_EQ(i.seat, text == &roomy ? 1 : 2);
  }
  // The document still holds the record from the loop, and a failed parse must drop that too.
  EXPECT_FALSE(doc.ParseInPlace(std::string("{\"id\":")));
  EXPECT_TRUE(doc.Root().IsNull()) << "a failed parse leaves nothing";
}

TEST(JsonWrite, MembersInTableOrderCompactWithNullsAndRawUtf8) {
  Outer o;
  o.name = "确定生成 \"q\" \\ \n\x01";
  o.weights = {0.1f, 2.0f};
  o.inner = Inner{"u", 3};
  o.list = {Inner{"a", 1}};
  o.tags = {{{"id", "x"}}};
  // Floats are written in their shortest form, 0.1 rather than the digits of its double value, and
  // 2.0 keeps its fraction.
  EXPECT_EQ(Write(o),
            "{\"name\":\"确定生成 \\\"q\\\" \\\\ \\n\\u0001\",\"count\":7,\"scale\":1.5,\"ratio\":0.25,"
            "\"flag\":false,\"weights\":[0.1,2.0],\"urls\":null,\"inner\":{\"id\":\"u\",\"seat\":3},"
            "\"list\":[{\"id\":\"a\",\"seat\":1}],\"tags\":[{\"id\":\"x\"}],\"note\":null}");
}

TEST(JsonWrite, InvalidUtf8IsReplacedNotThrown) {
  Inner i;
  i.id =
      "a\xff"
      "b";
  EXPECT_EQ(Write(i),
            "{\"id\":\"a\xEF\xBF\xBD"
            "b\",\"seat\":-1}");
}

TEST(JsonWrite, WhatIsWrittenReadsBackTheSame) {
  Outer o;
  o.name = "äöü 😀";
  o.count = -12;
  o.flag = true;
  // Both values are exact in binary, so they can be compared for equality after the round trip.
  o.weights = {0.25f, -1.0f};
  o.urls = std::vector<std::string>{"file:///a b"};
  o.list = {Inner{"z", 9}};
  // An empty string must come back as present and empty, not as null.
  o.note = "";
  Outer back;
  ASSERT_EQ(Read(Write(o), back).Error(), "");
  EXPECT_EQ(back.name, o.name);
  EXPECT_EQ(back.count, o.count);
  EXPECT_EQ(back.flag, o.flag);
  EXPECT_EQ(back.weights, o.weights);
  EXPECT_EQ(back.urls, o.urls);
  ASSERT_EQ(back.list.size(), 1u);
  EXPECT_EQ(back.list[0].id, "z");
  EXPECT_EQ(back.note, std::optional<std::string>(""));
}

}  // namespace
}  // namespace engine::json
