#pragma once
// What the chain and operator editors share: the postal address, kept in the shared table Adresse,
// and the office contact, kept in its block (TKontaktBearbeitenFrame). Both are shown with an
// existing record and written before the record inside the dialog's save transaction, so that a
// failure anywhere leaves neither address nor contact nor record behind; new keys come back from
// the inserts themselves. While the user types the record's name, the office's name follows it as
// "Büro: " + name. The town list's "new" request opens the town editor.

#include "framework/forms/noxDatenBasisForm.h"
#include "masterdata/NetzwerkUnit.h"

#include <QtSql/QSqlRecord>

#include <initializer_list>
#include <vector>

class QPlainTextEdit;
class TKontaktBearbeitenFrame;
class TnoxComboBox;
class TnoxEdit;

class TNetzwerkDatenBasisForm : public TnoxDatenBasisForm
{
  Q_OBJECT

public:
  ~TNetzwerkDatenBasisForm() override;

  TKontaktBearbeitenFrame* KontaktBearbeitenFrame() const { return fTeile.Kontakt; }

protected:
  // The parts the derived dialog laid out. `Land` is the free country text, only where the record
  // keeps one.
  struct TTeile
  {
    TnoxEdit* Name = nullptr;
    TnoxEdit* Strasse = nullptr;
    TnoxEdit* PLZ = nullptr;
    TnoxComboBox* Ort = nullptr;
    TnoxEdit* Land = nullptr;
    TKontaktBearbeitenFrame* Kontakt = nullptr;
  };

  // A free-text field and the length of its column.
  struct TTextGrenze
  {
    const char* Feld;
    const QPlainTextEdit* Memo;
    int Laenge;
  };

  // `kinds`: the related-record dialogs the editor opens from its pick lists.
  TNetzwerkDatenBasisForm(TAdresseHalter halter, std::initializer_list<noxDatenForm> kinds, QWidget* parent);

  // Called once the parts are laid out, before InitBasisForm.
  void SetTeile(const TTeile& teile);

  // After the base showed the record: reads the address row by `adresseSQL` (its one
  // parameter the record's AdresseID) and the office contact into their controls, and returns the row read; a new
  // record starts with an empty office and gets an empty row back.
  QSqlRecord ZeigeAdresseUndKontakt(const QString& adresseSQL);

  // The dialog's own checks before the save: one line per fault into `fehler`. The base checks
  // the free-text fields the derived dialog names.
  virtual void Pruefen(QStringList& fehler) = 0;
  static void PruefeLaengen(std::initializer_list<TTextGrenze> grenzen, QStringList& fehler);

  // Address, then office contact, then the record, all in the save's transaction.
  bool Post() override;
  // Points the record to the address and, once made, to its office.
  void BeforePost() override;
  std::unique_ptr<TnoxDatenBasisForm> CreateDatenForm(noxDatenForm newForm) override;

private:
  void NameEdited(const QString& name);
  void SaveKontakt(bool neu);

  TAdresseHalter fHalter;
  std::vector<noxDatenForm> fKinds;
  TTeile fTeile;
  int fAdresseID = 0;
  int fGeladenerKontaktID = 0;
  bool fKontaktNeu = false;
};
