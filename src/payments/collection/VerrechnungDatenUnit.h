#pragma once
// "Zu-/Abschläge": one surcharge or deduction of an engagement (table Verrechnung), entered net or
// gross with a VAT rate for one of two sides: "Theater" stores the amount as typed, "Verleih"
// negated. The initial mode fixes the kinds offered: 0 every kind but interest (3) and write-off
// (10), 2 interest on arrears only, 3 the write-off only; an edited row takes it from its kind.
// A new interest row queues its notice (print kind 7) and, when the caller names the late payment,
// points that payment at itself, in the same transaction as the row: all three are stored or none.
// An interest of 0,00 is refused with a message (no row, no notice); an interest row edited to
// 0,00 (the cancellation of a booked one) loses its unprinted notice.
// "Löschen" deletes the row at once; the database then clears the payment's link and drops the
// unprinted notice. The script sees "BetragEdit", "NettoCheckBox", "VerrechnungartComboBox" and
// "MwStComboBox" and runs "onInit", "onShow" and "onOK".

#include "framework/util/noxBetrag.h"
#include "shell/ZRDatenBasisForm.h"

#include <QtCore/QDate>

#include <memory>

namespace Ui {
class VerrechnungDatenForm;
}
class QCheckBox;
class QLabel;
class QPushButton;
class TDatumFrameV2;
class TnoxComboBox;
class TnoxEdit;
class TnoxRadioGroup;

// The initial modes of the dialog.
enum class TVerrechnungModus { Normal = 0, Verzugszins = 2, Ausbuchung = 3 };

class TVerrechnungDatenForm : public TZRDatenBasisForm
{
  Q_OBJECT

public:
  static const QString kNichtGebucht;
  static const QString kGebucht;
  static const QString kRechnungGedruckt;
  static const QString kStornorechnungOffen;
  static const QString kAndererMwStSatz;
  static const QString kKeinVerzugszins;

  explicit TVerrechnungDatenForm(QWidget* parent = nullptr);
  ~TVerrechnungDatenForm() override;

  // What the caller sets before showing a new row.
  int EinsatzID() const { return fEinsatzID; }
  void SetEinsatzID(int einsatzID) { fEinsatzID = einsatzID; }
  TVerrechnungModus Verrechnungsmodus() const { return fModus; }
  void SetVerrechnungsmodus(TVerrechnungModus modus) { fModus = modus; }
  // The preset amount, rounded to cents; the dialog shows its absolute value.
  void SetBetrag(const TnoxBetrag& betrag) { fBetrag = betrag; }
  // The preset document date of an interest row (the late payment's date); none: the server's.
  void SetBelegdatum(const QDate& datum) { fBelegdatumVorgabe = datum; }
  // The late payment a new interest row belongs to; 0: none.
  void SetZahlungID(int zahlungID) { fZahlungID = zahlungID; }
  bool Geloescht() const { return fGeloescht; }

  void OKClick();
  void LoeschenButtonClick();
  // What choosing a kind presets: VAT, side, the date's lock and the title.
  void VerrechnungartGewaehlt();

  TnoxEdit* BetragEdit() const;
  QCheckBox* NettoCheckBox() const;
  TnoxRadioGroup* SeiteRadioGroup() const;
  TnoxComboBox* VerrechnungartComboBox() const;
  TnoxComboBox* MwStComboBox() const;
  QLabel* FibuLabel() const;
  QPushButton* LoeschenButton() const;
  TDatumFrameV2* DatumFrame() const;

protected:
  void showEvent(QShowEvent* event) override;
  void BeforePost() override;
  void PostDetails() override;

private:
  void ArtenLaden();
  void Sperren();
  void TitelSetzen();
  void BetragSetzen(const TnoxBetrag& betrag);
  bool VerleihUmsatzsteuerpflichtig();
  bool IstVerzugszins() const;
  void DatumSperren(bool gesperrt);

  struct TStand
  {
    QString Betrag;
    int Seite = 0;
    bool Netto = false;
    int Art = 0;
    int MwSt = 0;
    bool operator==(const TStand&) const = default;
  };
  TStand Stand();

  std::unique_ptr<Ui::VerrechnungDatenForm> fUi;
  int fEinsatzID = 0;
  TVerrechnungModus fModus = TVerrechnungModus::Normal;
  TnoxBetrag fBetrag;
  QDate fBelegdatumVorgabe;
  int fZahlungID = 0;
  // the engagement's document date (the server's date when it has none), invoice state and VAT
  QDate fEinsatzBelegdatum;
  bool fEinsatzHatBelegdatum = false;
  int fEinsatzReStatus = 0;
  int fEinsatzMwStID = 0;
  int fVerzugszinsArt = 3;
  QDate fMerkBelegdatum;
  TStand fGeladen;
  QSqlRecord fGeladeneZeile;
  bool fGebucht = false;
  bool fGeloescht = false;
  bool ControlsIgnoreChange = false;
};

// How a caller opens the dialog.
struct TVerrechnungVorgabe
{
  int EinsatzID = 0;
  int ID = 0; // the row to edit; 0 for a new one
  TVerrechnungModus Modus = TVerrechnungModus::Normal;
  TnoxBetrag Betrag{};
  QDate Belegdatum{};
  int ZahlungID = 0;
};

// Shows the dialog modally: the saved (or deleted) row's key, 0 when cancelled.
int VerrechnungBearbeiten(const TVerrechnungVorgabe& vorgabe, QWidget* parent);

// The receipt module's "Verzugszins" of a payment: the payment's interest row opens for editing
// when it has one; otherwise its interest is computed and, when above the minimum, entered as a
// new interest row linked to the payment. True when a row was saved.
bool ZahlungVerzugszins(int zahlungID, QWidget* parent);
