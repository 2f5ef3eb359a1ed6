#pragma once
// The criteria tree of a filter dialog as the binary preset stream: the count of top-level nodes,
// then each node with its text, its criterion or selection record, its children and its end
// marker "Ende " + text.

#include <QtCore/QByteArray>

class QTreeWidget;
class QTreeWidgetItem;
class TFilterStream;

class TFilterPresetStream
{
public:
  static constexpr qint32 TextTag = 1;
  static constexpr qint32 ChildrenTag = 4;

  static QByteArray WriteTree(const QTreeWidget& tree);
  // Adds the nodes of the stream to the (empty) tree. A stream that does not follow the layout
  // raises ENoxError; the tree may then hold part of it, so callers read into a tree of their own.
  static void ReadTree(const QByteArray& data, QTreeWidget& tree);

private:
  static void WriteNode(TFilterStream& stream, const QTreeWidgetItem& item);
  static void ReadNode(TFilterStream& stream, QTreeWidgetItem& item, int depth);
};
