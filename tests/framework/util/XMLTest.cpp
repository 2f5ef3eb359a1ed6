// The XML tree: the parser's edge cases as one table, the writer's forms, round trips, and the
// tree operations.

#include "framework/util/XML.h"

#include <gtest/gtest.h>

#include <QtCore/QBuffer>

namespace {

// A container parsed from the text, as LoadFromStream makes it.
std::unique_ptr<TXMLObject> Parse(const QByteArray& text)
{
  auto root = std::make_unique<TXMLObject>();
  // Positions count from 1 and the end is included. An empty text gives the range 1 to 0, which
  // parses as nothing and ends with status 0.
  root->XMLParse(text, 1, int(text.size()));
  return root;
}

TEST(TXMLObject, ParserEdgeCases)
{
  struct TCase
  {
    QByteArray Input;
    int Status;
    int ErrorPos; // -1: not checked (after success it is where the last child's text began)
    int Children;
    QByteArray FirstName;
    QByteArray FirstValue;
    int FirstProps;
  };
  // Error positions also count from 1. In the unclosed quote case the quotation mark hides the end
  // tag, so the parser reaches the end at 14 and reports it missing; in the case with the wrong
  // end tag, 11 is the last character of </c>. A failed element can still be in the tree, with its
  // name but without its value. Text after a child replaces the text before it, hence y and not x.
  const TCase cases[] = {
      {R"(<a x="1">v</a>)", 0, -1, 1, "a", "v", 1},
      {"<a/>", 0, -1, 1, "a", "", 0},
      {"<a></a>", 0, -1, 1, "a", "", 0},
      {R"(<a x="1" />)", 0, -1, 1, "a", "", 1},
      {R"(<a x = "1">v</a>)", 0, -1, 1, "a", "v", 1},
      {"<a>v", 3, 4, 1, "a", "", 0},
      {R"(<a x="1")", 4, 8, 0, "", "", 0},
      {"<1a>v</1a>", 0, -1, 1, "1a", "v", 0},
      {"<.a>v</.a>", 2, 2, 0, "", "", 0},
      {"<a.b>v</a.b>", 1, 3, 0, "", "", 0},
      {"<!-- note --><?xml version=\"1.0\"?><a>v</a>", 0, -1, 1, "a", "v", 0},
      {"<a>say \"hi</a>", 3, 14, 1, "a", "", 0},
      {"<a>say \"hi\"</a>", 0, -1, 1, "a", "say \"hi\"", 0},
      {"<a>\r\n  text  \t\n</a>", 0, -1, 1, "a", "text", 0},
      {"<a><b>1</b><c><d/></c></a>", 0, -1, 1, "a", "", 0},
      {"<a><b>1</c></a>", 3, 11, 1, "a", "", 0},
      {"", 0, -1, 0, "", "", 0},
      {"nur Text", 0, -1, 0, "", "", 0},
      {"<a>x<b/>y</a>", 0, -1, 1, "a", "y", 0},
      {"<", 2, 2, 0, "", "", 0},
      {"<a", 1, 3, 0, "", "", 0},
      {"<a\tx=\"1\"/>", 1, 3, 0, "", "", 0},
  };
  for (const TCase& c : cases) {
    const auto root = Parse(c.Input);
    EXPECT_EQ(root->Status(), c.Status) << c.Input.constData();
    if (c.ErrorPos >= 0) {
      EXPECT_EQ(root->ErrorPos(), c.ErrorPos) << c.Input.constData();
    }
    ASSERT_EQ(root->ChildCount(), c.Children) << c.Input.constData();
    // Without a child Childs(0) is null, and the checks below would dereference it.
    if (c.Children == 0)
      continue;
    const TXMLObject* first = root->Childs(0);
    EXPECT_EQ(first->Name(), c.FirstName) << c.Input.constData();
    EXPECT_EQ(first->Value(), c.FirstValue) << c.Input.constData();
    EXPECT_EQ(first->PropCount(), c.FirstProps) << c.Input.constData();
    EXPECT_EQ(first->Parent(), root.get());
  }
}

TEST(TXMLObject, AttributesAndSpecialTags)
{
  // Inside a quoted value a doubled quotation mark stands for a single one. The part without
  // quotes adds just one more property, whose value is empty.
  const auto root = Parse(R"(<a x="1" y="say ""hi""" z=unquoted lone>v</a>)");
  const TXMLObject* a = root->Childs(0);
  ASSERT_EQ(a->PropCount(), 3);
  EXPECT_EQ(a->Props(0)->Name(), "x");
  EXPECT_EQ(a->Props(0)->Value(), "1");
  EXPECT_EQ(a->Props(0)->FType, TXMLPropertyType::prProp);
  EXPECT_EQ(a->Props(1)->Value(), "say \"hi\"");
  EXPECT_EQ(a->Props(2)->Value(), "");
  EXPECT_EQ(a->Props(3), nullptr);
  // An index past the end gives null, for properties as for children, so a caller has to check
  // before using the result.
  EXPECT_EQ(a->Childs(0), nullptr);

  const auto spaced = Parse(R"(<a x = "1">v</a>)");
  EXPECT_EQ(spaced->Childs(0)->Props(0)->Name(), "");
  EXPECT_EQ(spaced->Childs(0)->Props(0)->Value(), "");

  QList<QByteArray> special;
  TXMLObject container;
  // The handler is called at every depth, also for the comment inside r. Special tags are reported
  // but not kept as nodes: the container holds only r, and r only s.
  container.OnSpecialTag = [&special](TXMLObject*, TXMLObject* tag) { special << tag->Name(); };
  const QByteArray text = "<?xml version=\"1.0\"?><!-- c --><r><!-- inner --><s/></r>";
  container.XMLParse(text, 1, int(text.size()));
  EXPECT_EQ(special, QList<QByteArray>({"?xml", "!--", "!--"}));
  ASSERT_EQ(container.ChildCount(), 1);
  EXPECT_EQ(container.Childs(0)->ChildCount(), 1);
}

TEST(TXMLObject, WriterForms)
{
  TXMLObject filter(QByteArray("filter"));
  filter.SetValue("a&b");
  EXPECT_EQ(filter.AsString(0, TXMLOutputType::otMemo), "<FILTER>a&amp;b</FILTER>");

  TXMLObject root(QByteArray("root"));
  root.PropAdd("id", "7 \"x\"");
  root.ChildAdd("Leaf", "1");
  root.ChildAdd("empty", "");
  TXMLObject* item = root.ChildAdd("item", "");
  item->PropAdd("k", "v");
  // The writer puts names in capitals and doubles quotation marks in attributes. An empty element
  // ends in /> directly, but with a space before it when it has attributes.
  EXPECT_EQ(root.AsString(0, TXMLOutputType::otFile),
            "<ROOT ID=\"7 \"\"x\"\"\">\n<LEAF>1</LEAF>\n<EMPTY/>\n<ITEM K=\"v\" />\n</ROOT>");
  // The memo form differs from the file form in its line ends, CR LF instead of LF, and in its
  // indentation: one space for the given level 1 and one more for the children.
  EXPECT_EQ(root.AsString(1, TXMLOutputType::otMemo),
            " <ROOT ID=\"7 \"\"x\"\"\">\r\n  <LEAF>1</LEAF>\r\n  <EMPTY/>\r\n  <ITEM K=\"v\" />\r\n </ROOT>");
  // The list form keeps the names as they were given and leaves the properties out.
  EXPECT_EQ(root.AsString(0, TXMLOutputType::otList), "root = \r\n Leaf = 1\r\n\r\n\r\n");

  // Leaf and empty have neither properties nor children and become properties; item has a property
  // of its own and stays a child. The writer still prints the two as elements, now behind the
  // remaining child, while id stays an attribute.
  root.SingleChildsToProps();
  EXPECT_EQ(root.ChildCount(), 1);
  EXPECT_EQ(root.AsString(0, TXMLOutputType::otFile),
            "<ROOT ID=\"7 \"\"x\"\"\">\n<ITEM K=\"v\" />\n<LEAF>1</LEAF>\n<EMPTY/>\n</ROOT>");
  EXPECT_EQ(root.PropByName("LEAF"), "1");
  // The way back appends the converted entries behind item, so Leaf is now at index 1 and not at
  // its old place 0. Only id is left as a property.
  root.PropsToSingleChilds();
  EXPECT_EQ(root.ChildCount(), 3);
  EXPECT_EQ(root.PropCount(), 1);
  EXPECT_EQ(root.Childs(1)->Name(), "Leaf");
}

TEST(TXMLObject, RoundTripWithPropertiesEscapesAnd8BitText)
{
  TXMLObject document(QByteArray("abrechnung"));
  document.PropAdd("titel", "Der \"Pate\" & Söhne");
  TXMLObject* kino = document.ChildAdd("kino", "Schauburg <Saal 1> \xE4\xF6\xFC\xDF");
  kino->PropAdd("nr", "12");
  kino->ChildAdd("besucher", "345");
  document.ChildAdd("leer", "");

  QBuffer buffer;
  buffer.open(QIODevice::ReadWrite);
  document.SaveToStream(buffer);
  // After writing, the buffer stands at its end; without going back to the start there would be
  // nothing to read.
  buffer.seek(0);
  TXMLObject container;
  container.LoadFromStream(buffer, buffer.size());
  ASSERT_EQ(container.Status(), 0) << XMLStatusText(container.Status(), container.ErrorPos()).toStdString();
  ASSERT_EQ(container.ChildCount(), 1);
  const TXMLObject* read = container.Childs(0);
  // The writer turned the names into capitals and the parser keeps them so, but PropByName ignores
  // case and finds them in any spelling.
  EXPECT_EQ(read->Name(), "ABRECHNUNG");
  EXPECT_EQ(read->PropByName("Titel"), "Der \"Pate\" & Söhne");
  ASSERT_EQ(read->ChildCount(), 2);
  EXPECT_EQ(read->Childs(0)->Value(), kino->Value());
  // Values are escaped when they are set and not turned back when read, so both sides hold &lt;
  // and &gt;. The four single bytes pass through without any conversion.
  EXPECT_EQ(read->Childs(0)->Value(), "Schauburg &lt;Saal 1&gt; \xE4\xF6\xFC\xDF");
  EXPECT_EQ(read->Childs(0)->PropByName("nr"), "12");
  // besucher is a child element and not an attribute: PropByName also looks among the children.
  EXPECT_EQ(read->Childs(0)->PropByName("besucher"), "345");
  // Writing the parsed tree again gives the same text, so escapes are not applied a second time.
  EXPECT_EQ(read->AsString(0, TXMLOutputType::otMemo), document.AsString(0, TXMLOutputType::otMemo));
}

TEST(TXMLObject, TreeOperations)
{
  const auto root = Parse("<r><a><b/><c><d></d></c></a><e>1</e><f x=\"1\"/><a>2</a><A>3</A></r>");
  TXMLObject* r = root->Childs(0);
  ASSERT_EQ(r->ChildCount(), 5);

  QList<TXMLObject*> found;
  // The search ignores case and returns the first match, while the list collects all three, at 0,
  // 3 and 4. The list holds bare pointers into the tree, which must not be used after the purge
  // below.
  EXPECT_EQ(r->FindChild("A", {}, &found), r->Childs(0));
  EXPECT_EQ(found.size(), 3);
  EXPECT_EQ(r->FindChild("a", "3"), r->Childs(4));
  EXPECT_EQ(r->FindChild("x"), nullptr);
  // r has no attributes, so the value comes from its children, and of several with the same name
  // the last one counts.
  EXPECT_EQ(r->PropByName("a"), "3");

  // The purge works from the leaves up: d, c and b are empty, which makes the first a empty too. f
  // has no text but stays because of its attribute.
  r->ChildsPurgeEmpty();
  ASSERT_EQ(r->ChildCount(), 4); // the a with only empty leaves is gone, the rest have content
  EXPECT_EQ(r->Childs(0)->Name(), "e");

  // Extracting hands the node over to the caller and clears its parent. That leaves f, a and A;
  // deleting index 0 then removes f, and index 42 is ignored, which gives the two children
  // expected below.
  std::unique_ptr<TXMLObject> extracted = r->ChildExtract(0);
  ASSERT_TRUE(extracted);
  EXPECT_EQ(extracted->Value(), "1");
  EXPECT_EQ(extracted->Parent(), nullptr);
  EXPECT_EQ(r->ChildExtract(9), nullptr);
  r->ChildDelete(0);
  r->ChildDelete(42);
  EXPECT_EQ(r->ChildCount(), 2);
  r->Clear();
  EXPECT_EQ(r->ChildCount(), 0);
  EXPECT_EQ(r->Name(), "");
}

TEST(TXMLObject, StatusTexts)
{
  // The position appears only in texts that need one: the 1 passed here is dropped, while 17 is
  // shown for the missing end tag. An unknown status gives a general text.
  EXPECT_EQ(XMLStatusText(0, 1), QStringLiteral("XML definition is OK"));
  EXPECT_EQ(XMLStatusText(3, 17), QStringLiteral("End tag missing at position 17"));
  EXPECT_EQ(XMLStatusText(5, 0), QStringLiteral("Only one root object allowed"));
  EXPECT_EQ(XMLStatusText(9, 0), QStringLiteral("Unknown error"));
}

} // namespace
