#pragma once
// Edit dialog of one contact together with its roles at one chain, operator or cinema
// ("Ansprechpartner für Betreiber: …"), opened from the contact pages of the network window. The
// opener sets DisplayMode and passes the record's key as the second key:
//
//   TKontaktDatenFormV2 form;
//   form.SetDisplayMode(kfdmBetreiber);
//   int id = kontaktID; // 0 with bmNeuaufnahme
//   if (form.ShowMe(id, bmBearbeitung, QString(), betreiberID)) ... id is the contact
//
// Only the group of roles of the display mode shows. A role box ticked or cleared here is written
// in the contact's own save transaction; roles whose boxes the user left alone stay as the record
// has them then, whatever another workstation changed meanwhile.

#include "framework/controls/noxControlTypes.h"
#include "framework/forms/noxDatenBasisForm.h"

#include <QtCore/QHash>

#include <memory>
#include <vector>

namespace Ui {
class KontaktDatenPanel;
class KontaktDatenV2Panel;
} // namespace Ui
class QCheckBox;
class QGroupBox;

class TKontaktDatenFormV2 : public TnoxDatenBasisForm
{
  Q_OBJECT

public:
  explicit TKontaktDatenFormV2(QWidget* parent = nullptr);
  ~TKontaktDatenFormV2() override;

  noxKonzernFormDisplayMode DisplayMode() const { return fDisplayMode; }
  void SetDisplayMode(noxKonzernFormDisplayMode mode) { fDisplayMode = mode; }

  // The records of the shown contact's roles, -1 until known: the second key, and the operator and
  // chain it belongs to.
  int KonzernID() const { return fKonzernID; }
  int BetreiberID() const { return fBetreiberID; }
  int TheaterID() const { return fTheaterID; }

  QGroupBox* KonzernGroupBox() const;
  QGroupBox* BetreiberGroupBox() const;
  QGroupBox* TheaterGroupBox() const;
  QCheckBox* AllgemeinerKonzernkontaktCheckBox() const;

protected:
  void showEvent(QShowEvent* event) override;
  // The contact first, then its roles with the contact's key, in the same transaction.
  bool Post() override;

private:
  struct TRolle;
  struct TEbene;
  static const std::vector<TEbene>& Ebenen();
  const TEbene* Ebene() const;
  QCheckBox* Box(const char* name) const;
  void FormShow();
  void FindRecords();
  void ApplyCaptions(const TEbene& ebene);
  void LoadRollen(const TEbene& ebene);
  void ApplyLocks();
  void WriteRollen(int kontaktID);
  void WriteRecordRollen(const TEbene& ebene, int kontaktID);
  void WriteAllgemein(int kontaktID);
  bool AnyRoleChecked() const;

  std::unique_ptr<Ui::KontaktDatenV2Panel> fUi;
  std::unique_ptr<Ui::KontaktDatenPanel> fFelder;
  noxKonzernFormDisplayMode fDisplayMode = kfdmNone;
  int fKonzernID = -1;
  int fBetreiberID = -1;
  int fTheaterID = -1;
  QHash<QCheckBox*, bool> fVorher;   // each role box as shown
  QHash<QCheckBox*, bool> fGesperrt; // boxes the user may not change
};
