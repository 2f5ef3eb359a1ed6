#pragma once
// The info panels that show one record of a master-data copy: film, town, cinema, screen, operator,
// distribution country and the six contact panels. They read only the in-memory copies, so that
// moving through a list never asks the database for them (besides the copies' own change query).

#include "shell/PostItUnit.h"

class TnoxVirtualTable;

// A panel over one master-data copy: its statement, its template and its name.
class TStammdatenPostIt : public TPostIt
{
  Q_OBJECT

protected:
  TStammdatenPostIt(QWidget* owner, const QString& formName, const QString& name, const QString& info,
                    TnoxVirtualTable* copy, const QString& copyName, const QString& miniHtml);
  // Yes/no values as "Ja" or "Nein", dates as dd.mm.yyyy.
  static QString JaNein(const QSqlRecord& row, const QString& field);
  static QString Datum(const QSqlRecord& row, const QString& field);
  static bool Ja(const QSqlRecord& row, const QString& field);
  static QString Text(const QSqlRecord& row, const QString& field);
  // The address block of a cinema or operator row.
  static QString Adresse(const QSqlRecord& row);
};

class TFilmPostIt : public TStammdatenPostIt
{
  Q_OBJECT
public:
  explicit TFilmPostIt(QWidget* owner = nullptr);

protected:
  QString FieldText(const QSqlRecord& row, const QString& field) const override;
};

class TOrtPostIt : public TStammdatenPostIt
{
  Q_OBJECT
public:
  explicit TOrtPostIt(QWidget* owner = nullptr);

protected:
  QString FieldText(const QSqlRecord& row, const QString& field) const override;
};

class TTheaterPostIt : public TStammdatenPostIt
{
  Q_OBJECT
public:
  explicit TTheaterPostIt(QWidget* owner = nullptr);

protected:
  QString FieldText(const QSqlRecord& row, const QString& field) const override;
};

class THausPostIt : public TStammdatenPostIt
{
  Q_OBJECT
public:
  explicit THausPostIt(QWidget* owner = nullptr);

protected:
  QString FieldText(const QSqlRecord& row, const QString& field) const override;
};

class TBetreiberPostIt : public TStammdatenPostIt
{
  Q_OBJECT
public:
  explicit TBetreiberPostIt(QWidget* owner = nullptr);

protected:
  QString FieldText(const QSqlRecord& row, const QString& field) const override;
};

class TVerleihlandPostIt : public TStammdatenPostIt
{
  Q_OBJECT
public:
  explicit TVerleihlandPostIt(QWidget* owner = nullptr);
};

// The contact panels: of the chain, of the operator, its accounting and marketing contacts, and the
// cinema's dispatch and general contact. They differ only in their names.
enum class TKontaktArt { Konzern, Betreiber, Buchhaltung, Marketing, TheaterDispo, Theater };

// A contact panel: bound to a record of the network (a contact, or for the cinema's two panels the
// cinema), it shows the contact the panel list hands it, with the mail and phone glyphs.
class TKontaktPostIt : public TStammdatenPostIt
{
  Q_OBJECT

public:
  explicit TKontaktPostIt(TKontaktArt art, QWidget* owner = nullptr);
  using TPostIt::SetKey;
  int KontaktID() const { return fKontaktID; }
  // The shown contact: stored, the panel marked and recoloured with the shared timer off.
  void SetKey(TPostItKey key, int value) override;
  // Only while visible: the contact copy synced and, for a bound panel, the shown contact read from
  // it; the mail address, the numbers and the name for the glyphs follow the row.
  void ForceResync() override;

protected:
  // Telephone, fax, mail and mobile wrapped to the width of the panel's text.
  QString FieldHTML(const QSqlRecord& row, const QString& field) const override;

private:
  int fKontaktID = 0;
};
