#pragma once
// One saved or applied filter of a list window: the complete list SQL, the record that was active
// and a few display texts. Read from and written to the filter file as a <filter> element.

#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtGui/QAction>

class QXmlStreamReader;
class QXmlStreamWriter;

class TMenuFilter
{
public:
  TMenuFilter() = default;
  TMenuFilter(const QString& aCaption, const QString& aSql, QAction* aLadenMenuItem, QAction* aSpeichernMenuItem,
              int aID, int aExtid, bool aKeepCRLF);
  virtual ~TMenuFilter() = default;
  TMenuFilter(const TMenuFilter&) = default;
  TMenuFilter& operator=(const TMenuFilter&) = default;

  // Same SQL without regard to case, same caption, id and extid.
  bool Compare(const TMenuFilter& other) const;
  // Reads the children of the <filter> element the reader stands on, up to its end tag.
  virtual void Read(QXmlStreamReader& reader);
  // Writes a complete <filter> element.
  virtual void Write(QXmlStreamWriter& writer) const;
  // A reset slot: caption "Filter " + index, no SQL, id and extid 0.
  void Reset(int aIndex);

  const QString& Caption() const { return fCaption; }
  void SetCaption(const QString& value) { fCaption = value; }
  const QString& SQL() const { return fSql; }
  // Line breaks become blanks unless KeepCRLF is set.
  void SetSQL(const QString& value);
  // The WHERE part of the SQL with its keyword.
  QString SQLWhere() const;
  int ExtID() const { return fExtID; }
  void SetExtID(int value) { fExtID = value; }
  QString Info(int index) const { return fInfo[index - 1]; }
  void SetInfo(int index, const QString& value) { fInfo[index - 1] = value; }
  bool KeepCRLF() const { return fKeepCRLF; }
  void SetKeepCRLF(bool value) { fKeepCRLF = value; }
  QAction* LadenMenuItem() const { return fLadenMenuItem; }
  void SetLadenMenuItem(QAction* item) { fLadenMenuItem = item; }
  QAction* SpeichernMenuItem() const { return fSpeichernMenuItem; }
  void SetSpeichernMenuItem(QAction* item) { fSpeichernMenuItem = item; }

  int fId = 0;

private:
  QString fCaption;
  QString fSql;
  int fExtID = -1;
  QString fInfo[4];
  bool fKeepCRLF = false;
  QPointer<QAction> fLadenMenuItem;
  QPointer<QAction> fSpeichernMenuItem;
};
