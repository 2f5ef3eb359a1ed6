#pragma once
// The contact pages of the network window and the box "Kontakt" below them: the contacts of the
// active chain, operator or cinema with their roles there, the selected contact read-only beside
// them, and the buttons that edit or create a contact of the record, remember a contact, give the
// remembered contact a role at another record (by the role menu or by repeating the last role of
// the level), and take a general contact off a chain. The remembered contact and the last role per
// level live in the session, so they outlast the window.
//
// The network window embeds one frame and tells it the level and records it shows:
//
//   frame->SetRecord(kfdmBetreiber, ActiveKonzern, ActiveBetreiber, ActiveTheater);
//   frame->SetKontaktSeiteAktiv(page == contactPage);
//   connect(frame, &TKonzernKontaktFrame::KontakteGeaendert, this, [this] { rerun the level's selection; });
//   connect(frame, &TKonzernKontaktFrame::ListeFokussieren, this, [this] { levelList->setFocus(); });
//
// A key of -1 means no record; the level's key of 0 or above is the entry selected in its list.

#include "framework/controls/noxControlTypes.h"

#include <QtWidgets/QFrame>

#include <memory>

namespace Ui {
class KonzernKontaktFrame;
}
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QTableWidget;
class TKontaktFrame;

class TKonzernKontaktFrame : public QFrame
{
  Q_OBJECT

public:
  explicit TKonzernKontaktFrame(QWidget* parent = nullptr);
  ~TKonzernKontaktFrame() override;

  // The level shown and its records; fills the list while the contact page is shown, keeping the
  // current contact when the record stays the same.
  void SetRecord(noxKonzernFormDisplayMode level, int konzernID, int betreiberID, int theaterID);
  // Whether the level's contact page is the page shown (true until told otherwise). Becoming shown
  // after a change of record fills the list.
  void SetKontaktSeiteAktiv(bool aktiv);
  // The box from the session as it is now: the remembered contact's label, the buttons' enabling
  // and the repeat caption. The frame calls it after its own actions; the host calls it with its
  // other actions, as the contact browser may have remembered a contact meanwhile.
  void UpdateActions();

  noxKonzernFormDisplayMode Ebene() const { return fEbene; }
  // The key of the level's record; -1 for none and on the screens level.
  int DatensatzID() const;
  // The contact of the current row; 0 without one.
  int CurrentKontaktID() const;
  // The last role chosen in this window, whatever the level.
  int MerkModus() const { return fMerkModus; }

  void BearbeitenButtonClick();
  void NeuaufnahmeButtonClick();
  void MerkenButtonClick();
  // Opens the level's role menu below the button, then assigns in the level's role.
  void HinzufuegenButtonClick();
  // Assigns in the level's last role, without the menu.
  void WiederholenButtonClick();
  void LoeschenButtonClick();
  // A role menu's item: the level's role for this and later assignments.
  void RolleWaehlen(noxKonzernFormDisplayMode level, int wert);

  QTableWidget* KontaktGrid() const;
  TKontaktFrame* KontaktFrame() const;
  QGroupBox* KontaktGroupBox() const;
  QLabel* MerkKontaktLabel() const;
  QPushButton* BearbeitenButton() const;
  QPushButton* MerkenButton() const;
  QPushButton* HinzufuegenButton() const;
  QPushButton* WiederholenButton() const;
  QPushButton* NeuaufnahmeButton() const;
  QPushButton* LoeschenButton() const;
  // The role menu of a level; none for the screens.
  QMenu* RollenMenu(noxKonzernFormDisplayMode level) const;

Q_SIGNALS:
  // A role, a contact or a chain's general contacts changed: the host runs its level's selection
  // again, so that details, lists and panels show it.
  void KontakteGeaendert();
  // The action is done; the host puts the focus on the level's list.
  void ListeFokussieren();

protected:
  void showEvent(QShowEvent* event) override;

private:
  bool EbeneMitKontakten() const;
  QString CacheCaller() const;
  void BuildRollenMenus();
  void Fill(int kontaktID);
  void FillRows();
  void SelectKontakt(int kontaktID);
  void RowChanged();
  void Zuordnen();
  void Bearbeiten(int kontaktID);
  void NachAenderung(int kontaktID);

  std::unique_ptr<Ui::KonzernKontaktFrame> fUi;
  QMenu* fKonzernMenu = nullptr;
  QMenu* fBetreiberMenu = nullptr;
  QMenu* fTheaterMenu = nullptr;
  noxKonzernFormDisplayMode fEbene = kfdmNone;
  int fKonzernID = -1;
  int fBetreiberID = -1;
  int fTheaterID = -1;
  int fMerkModus = 0;
  bool fSeiteAktiv = true;
  bool fGefuellt = false; // the list shows the current record
  bool fFuellen = false;  // rows are being added: no row changes
};
