#pragma once
// A small tree of 8-bit text nodes with its own tolerant parser and writer for a simple XML
// dialect: names, text values, properties (attributes or single-value child elements) and children.
// Entities are not decoded by the parser; values set through SetValue are stored escaped and
// readers decode them with XMLUnescape. Attribute values double their double quotes.

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <vector>

class QIODevice;

enum class TXMLPropertyType { prProp = 0, prAttr = 1 };
enum class TXMLOutputType { otFile = 0, otMemo = 1, otList = 2 };

// prProp: written as attribute of the start tag; prAttr: written as child element with a text.
struct TXMLProperty
{
  QByteArray FName;
  QByteArray FValue;
  TXMLPropertyType FType = TXMLPropertyType::prProp;
  const QByteArray& Name() const { return FName; }
  const QByteArray& Value() const { return FValue; }
};

// The message for a parse status; "%d" stands for the error position.
QString XMLStatusText(int status, int errorPos);

class TXMLObject
{
public:
  using TSpecialTagEvent = std::function<void(TXMLObject* sender, TXMLObject* tag)>;

  TXMLObject() = default;
  explicit TXMLObject(const QByteArray& name) : FName(name) {}
  virtual ~TXMLObject();
  TXMLObject(const TXMLObject&) = delete;
  TXMLObject& operator=(const TXMLObject&) = delete;

  void Clear();

  const QByteArray& Name() const { return FName; }
  void SetName(const QByteArray& name) { FName = name; }
  // The stored (escaped) text.
  const QByteArray& Value() const { return FValue; }
  // Stores the text escaped: & ' " > < become entities (an existing entity's & included).
  void SetValue(const QByteArray& value);
  TXMLObject* Parent() const { return FParent; }
  int Status() const { return FStatus; }
  int ErrorPos() const { return FErrorPos; }

  int ChildCount() const { return int(FChilds.size()); }
  int PropCount() const { return int(FProps.size()); }
  TXMLObject* Childs(int i) const;
  TXMLProperty* Props(int i) const;

  TXMLObject* ChildAdd(const QByteArray& name, const QByteArray& value);
  void ChildDelete(int i);
  std::unique_ptr<TXMLObject> ChildExtract(int i);
  // Removes, from the last child to the first, every child left without children, properties
  // and value after its own purge.
  void ChildsPurgeEmpty();
  void PropAdd(const QByteArray& name, const QByteArray& value);
  QByteArray PropByName(const QByteArray& name) const;
  TXMLObject* FindChild(const QByteArray& name, const QByteArray& value = {},
                        QList<TXMLObject*>* resultList = nullptr) const;
  void SingleChildsToProps();
  void PropsToSingleChilds();

  // Parses the characters first to last (counted from 1) into children, properties and value.
  void XMLParse(const QByteArray& text, int first, int last);
  void LoadFromStream(QIODevice& stream, qint64 size);
  QByteArray AsString(int level, TXMLOutputType outputType) const;
  void SaveToStream(QIODevice& stream) const;

  TSpecialTagEvent OnSpecialTag;
  void* FNode = nullptr;

protected:
  virtual std::unique_ptr<TXMLObject> CreateNewTag(const QByteArray& name);

private:
  bool HasPropOfType(TXMLPropertyType type) const;
  bool IsEmptyNode() const { return FChilds.empty() && FProps.empty() && FValue.isEmpty(); }
  QByteArray AttributeText() const;
  void ParseAttributes(const QByteArray& text);
  // Parses one element starting at its "<"; returns the position after it, or 0 when parsing ends.
  int ParseElement(const QByteArray& text, int open, int last);

  std::vector<std::unique_ptr<TXMLObject>> FChilds;
  QByteArray FName;
  TXMLObject* FParent = nullptr;
  std::vector<std::unique_ptr<TXMLProperty>> FProps;
  QByteArray FValue;
  int FStatus = 0;
  int FErrorPos = 0;
};
