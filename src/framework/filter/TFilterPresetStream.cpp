/*
 * Turns a filter tree into a flat byte stream and back by two mirrored recursions, one writing and
 * one reading a node with its subtree. Both must keep the same order of records, as the reader
 * takes each tag where the writer put it. Counts, nesting depth and the closing text of a node are
 * checked while reading, and a mismatch raises ENoxError.
 */
#include "framework/filter/TFilterPresetStream.h"

#include "framework/filter/TFilterAuswahl.h"
#include "framework/filter/TFilterKriterium.h"
#include "framework/filter/TFilterTreeItem.h"
#include "framework/util/TFilterStream.h"
#include "framework/util/noxTypes.h"

#include <QtWidgets/QTreeWidget>

namespace {

// The trailing blank is part of the marker: a node "A" closes with "Ende A".
const QString ende = QStringLiteral("Ende ");
// Deeper trees than any dialog builds are taken for damaged data rather than followed.
constexpr int maxDepth = 64;

[[noreturn]] void Damaged()
{
  throw ENoxError(QStringLiteral("Fehler beim Lesen des Filterpresets: die Daten sind unvollständig oder beschädigt."));
}

qint32 ReadCount(TFilterStream& stream)
{
  const qint32 count = stream.ReadInt();
  // Every node needs at least its two texts with tags: more nodes than bytes left is damage.
  if (count < 0 || count > stream.Data().size() - stream.Position())
    Damaged();
  return count;
}

} // namespace

QByteArray TFilterPresetStream::WriteTree(const QTreeWidget& tree)
{
  TFilterStream stream;
  stream.WriteInt(tree.topLevelItemCount());
  for (int i = 0; i < tree.topLevelItemCount(); ++i)
    WriteNode(stream, *tree.topLevelItem(i));
  return stream.Data();
}

void TFilterPresetStream::WriteNode(TFilterStream& stream, const QTreeWidgetItem& item)
{
  stream.WriteInt(TextTag);
  stream.WriteText(item.text(0));
  // Items of another type are written with text and children only. The cast drops const just
  // because Of takes a plain pointer.
  if (const TFilterTreeItem* node = TFilterTreeItem::Of(const_cast<QTreeWidgetItem*>(&item))) {
    if (node->Kriterium())
      node->Kriterium()->SaveToStream(stream);
    else if (node->Auswahl())
      node->Auswahl()->SaveToStream(stream);
  }
  // A leaf writes no children record; the reader notices that by the next tag.
  if (item.childCount() > 0) {
    stream.WriteInt(ChildrenTag);
    stream.WriteInt(item.childCount());
    for (int i = 0; i < item.childCount(); ++i)
      WriteNode(stream, *item.child(i));
  }
  stream.WriteInt(TextTag);
  stream.WriteText(ende + item.text(0));
}

void TFilterPresetStream::ReadTree(const QByteArray& data, QTreeWidget& tree)
{
  TFilterStream stream(data);
  const qint32 count = ReadCount(stream);
  for (qint32 i = 0; i < count; ++i) {
    // The item joins the tree before it is read, so the tree owns it when ReadNode raises.
    auto* item = new TFilterTreeItem(QString());
    tree.addTopLevelItem(item);
    ReadNode(stream, *item, 0);
  }
}

void TFilterPresetStream::ReadNode(TFilterStream& stream, QTreeWidgetItem& item, int depth)
{
  // Top-level nodes have depth 0, so depth 64 still passes and 65 raises.
  if (depth > maxDepth)
    Damaged();
  stream.ExpectTag(TextTag);
  item.setText(0, stream.ReadText());
  // The tag is read one step ahead: an optional record that matches it is loaded and the following
  // tag fetched, so absent records fall through to the end marker check.
  qint32 tag = stream.ReadInt();
  auto* node = static_cast<TFilterTreeItem*>(&item);
  if (tag == TFilterKriterium::StreamTag) {
    auto kriterium = std::make_unique<TFilterKriterium>();
    kriterium->LoadFromStream(stream);
    node->SetKriterium(std::move(kriterium));
    tag = stream.ReadInt();
  } else if (tag == TFilterAuswahl::StreamTag) {
    auto auswahl = std::make_unique<TFilterAuswahl>();
    auswahl->LoadFromStream(stream);
    node->SetAuswahl(std::move(auswahl));
    tag = stream.ReadInt();
  }
  if (tag == ChildrenTag) {
    const qint32 count = ReadCount(stream);
    for (qint32 i = 0; i < count; ++i) {
      auto* child = new TFilterTreeItem(QString());
      item.addChild(child);
      ReadNode(stream, *child, depth + 1);
    }
    tag = stream.ReadInt();
  }
  if (tag != TextTag)
    Damaged();
  if (stream.ReadText() != ende + item.text(0))
    Damaged();
}
