#pragma once
// The company, distributor and film pick lists that print, report and settlement dialogs embed to
// restrict their output. It reads only the in-memory copies of Verleih and Film and never writes.
// Hosts call Initialize when they are shown (after setting IgnoreFirma where they need it) and read
// FirmaID, VerleihID and FilmID when they run; 0 stands for "all" in each of them.

#include <QtWidgets/QWidget>

#include <memory>

namespace Ui {
class VerleihFilmFrame;
}
class TnoxComboBox;

class TVerleihFilmFrame : public QWidget
{
  Q_OBJECT
  Q_PROPERTY(int FirmaID READ FirmaID WRITE SetFirmaID)
  Q_PROPERTY(int VerleihID READ VerleihID WRITE SetVerleihID)
  Q_PROPERTY(int FilmID READ FilmID WRITE SetFilmID)
  Q_PROPERTY(QString Firma READ Firma)
  Q_PROPERTY(bool IgnoreFirma READ IgnoreFirma WRITE SetIgnoreFirma)

public:
  explicit TVerleihFilmFrame(QWidget* parent = nullptr);
  ~TVerleihFilmFrame() override;

  // Fills the three lists; `aShowNoSelection` offers "<alle Firmen>" in the company box.
  void Initialize(bool aShowNoSelection);
  // Focuses the first box the user has to choose in.
  void SetFocus();

  // 0 while IgnoreFirma is set, else the chosen company's key.
  int FirmaID() const;
  void SetFirmaID(int id);
  // 0 with fewer than two distributor records (the box then shows the one there is) and for
  // "<alle Verleihe>"; else the chosen distributor's key. Writing reloads the films.
  int VerleihID() const;
  void SetVerleihID(int id);
  // 0 for "<alle Filme>".
  int FilmID() const;
  void SetFilmID(int id);
  QString Firma() const;
  bool IgnoreFirma() const { return fIgnoreFirma; }
  void SetIgnoreFirma(bool value);

  TnoxComboBox* FirmaIDComboBox() const;
  TnoxComboBox* VerleihIDComboBox() const;
  TnoxComboBox* FilmIDComboBox() const;

  // Set by Initialize and whenever the user leaves the company box after changing it; hosts that
  // keep results reload when it is set and clear it.
  bool FirmaDirty = false;

  void VerleihIDComboBoxChange();
  void FirmaIDComboBoxExitChange();

private:
  // The film list of all permitted films, or of one distributor's.
  void FillFilmList(int verleihID);
  QString PermittedFilter() const;
  void MoveRowsUp();

  std::unique_ptr<Ui::VerleihFilmFrame> fUi;
  int fFirmaCount = 0;
  int fVerleihCount = 0;
  bool fIgnoreFirma = false;
  bool fRowsMoved = false;
};
