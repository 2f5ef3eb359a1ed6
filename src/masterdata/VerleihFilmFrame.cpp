/*
 * Fills three dependent pick lists from the session's in-memory tables and turns the shown entries
 * into keys. Initialize takes the company and distributor counts; VerleihID(), the focus order and
 * the hidden company row go by them until it runs again. A change in the distributor box replaces
 * the film box's statement and refills it, so a host sets the distributor before the film.
 */
#include "masterdata/VerleihFilmFrame.h"

#include "framework/cache/VirtualTableDataModule.h"
#include "framework/controls/TnoxComboBox.h"
#include "framework/db/noxGlobalsUnit.h"

#include "ui_VerleihFilmFrame.h"

#include <QtWidgets/QGridLayout>

namespace {

// The key behind the shown entry; the "<alle ...>" entries carry 0, and so does an empty choice.
int ShownKey(const TnoxComboBox* box)
{
  return box->currentIndex() < 0 ? 0 : box->itemData(box->currentIndex()).toInt();
}

// Ends without WHERE or ORDER BY so that each use can append its own, starting with a blank.
const QString kFilmSQL = QStringLiteral("SELECT FilmID AS ID, Kurztitel AS Bezeichnung FROM VirtualFilm");

} // namespace

TVerleihFilmFrame::TVerleihFilmFrame(QWidget* parent) : QWidget(parent), fUi(std::make_unique<Ui::VerleihFilmFrame>())
{
  fUi->setupUi(this);
  setObjectName(QStringLiteral("VerleihFilmFrame"));
  for (TnoxComboBox* box : {FirmaIDComboBox(), VerleihIDComboBox(), FilmIDComboBox()}) {
    box->SetMandatory(false);
    box->SetShowNew(false);
  }
  FirmaIDComboBox()->SetShowNoSelection(false);
  FirmaIDComboBox()->OnExitChange = [this](QObject*) { FirmaIDComboBoxExitChange(); };
  // Connected before the lists are filled, so filling them can already trigger it; the slot
  // returns early until the film box has its table.
  connect(VerleihIDComboBox(), &QComboBox::currentIndexChanged, this, [this] { VerleihIDComboBoxChange(); });
}

TVerleihFilmFrame::~TVerleihFilmFrame() = default;

TnoxComboBox* TVerleihFilmFrame::FirmaIDComboBox() const
{
  return fUi->FirmaIDComboBox;
}

TnoxComboBox* TVerleihFilmFrame::VerleihIDComboBox() const
{
  return fUi->VerleihIDComboBox;
}

TnoxComboBox* TVerleihFilmFrame::FilmIDComboBox() const
{
  return fUi->FilmIDComboBox;
}

// Gives a whole WHERE clause or nothing, so it fits only behind a statement that has none yet.
// Permitted keys "3,7" give " WHERE VerleihID IN(3,7)".
QString TVerleihFilmFrame::PermittedFilter() const
{
  return noxGlobals->UserIsRestricted()
             ? QStringLiteral(" WHERE VerleihID IN(") + noxGlobals->GetPermittedVerleihIDs() + QLatin1Char(')')
             : QString();
}

void TVerleihFilmFrame::Initialize(bool aShowNoSelection)
{
  if (parentWidget())
    setPalette(parentWidget()->palette());
  FirmaDirty = true;
  fFirmaCount = noxGlobals->FirmaCount;
  fVerleihCount = VerleihCount(*noxGlobals);

  FirmaIDComboBox()->SetShowNoSelection(aShowNoSelection);

  // The session's distributor statement, turned to the copy: it lists distributors only, the own
  // companies first, and a restricted user's permitted ones only.
  TnoxComboBox* verleih = VerleihIDComboBox();
  verleih->SetShowNoSelection(!noxGlobals->UserIsRestricted());
  QString verleihSQL = noxGlobals->VerleihListSQL();
  // The swap ignores case but needs a blank on both sides of the table name. The collation
  // appended next belongs to the last sort term, so the session's statement has to end in one.
  verleihSQL.replace(QStringLiteral(" FROM Verleih "), QStringLiteral(" FROM VirtualVerleih "), Qt::CaseInsensitive);
  verleih->SetListSQL(verleihSQL + QStringLiteral(" COLLATE noxCOLLATION "));
  verleih->SetVirtualTable(noxGlobals->VTVerleih);

  // Table and statement are set before the distributor box is filled, because from here on a
  // change there refills the films.
  FilmIDComboBox()->SetVirtualTable(noxGlobals->VTFilm);
  FilmIDComboBox()->SetListSQL(kFilmSQL + QLatin1Char(' ') + PermittedFilter()
                               + QStringLiteral(" ORDER BY Kurztitel COLLATE noxCOLLATION ,FilmID"));

  TnoxComboBox* firma = FirmaIDComboBox();
  firma->SetVirtualTable(noxGlobals->VTVerleih);
  firma->SetListSQL(QStringLiteral("SELECT VerleihID ID, VName AS Bezeichnung   FROM VirtualVerleih WHERE IsFirma = 1  "
                                   "ORDER BY Sort COLLATE noxCOLLATION "));
  firma->FillList();
  firma->SetItemKey(ActiveFirmaID(*noxGlobals));

  // Selecting entry 0 replaces the active company chosen just above, so the hidden box does not
  // restrict the output unnoticed when entry 0 is "<alle Firmen>".
  if (fFirmaCount == 1 || fIgnoreFirma) {
    fUi->FirmaLabel->setVisible(false);
    firma->setVisible(false);
    MoveRowsUp();
    firma->SelectItem(0);
  }

  verleih->FillList();
  // With "<alle Verleihe>" and one distributor the count is 2 and min(1, 1) picks entry 1. A
  // restricted user has no such entry: the count is 1 and min(1, 0) picks entry 0.
  if (fVerleihCount < 2) {
    verleih->setEnabled(false);
    // the one distributor behind "<alle Verleihe>"
    verleih->SelectItem(std::min(1, verleih->count() - 1));
  } else {
    verleih->setEnabled(true);
    verleih->SelectItem(0);
  }

  // The change signal stays silent when the distributor's index did not move, so the films are
  // filled here in any case.
  FilmIDComboBox()->FillList();
}

void TVerleihFilmFrame::MoveRowsUp()
{
  // Initialize can run at every show, but the rows move once: distributor to row 0, film to row 1,
  // the hidden company to row 2, clear of both.
  if (fRowsMoved)
    return;
  auto* grid = qobject_cast<QGridLayout*>(layout());
  const QList<QPair<QWidget*, QWidget*>> rows = {{fUi->VerleihLabel, VerleihIDComboBox()},
                                                 {fUi->FilmLabel, FilmIDComboBox()}};
  int row = 0;
  for (const auto& [label, box] : rows) {
    grid->removeWidget(label);
    grid->removeWidget(box);
    grid->addWidget(label, row, 0);
    grid->addWidget(box, row, 1);
    ++row;
  }
  grid->removeWidget(fUi->FirmaLabel);
  grid->removeWidget(FirmaIDComboBox());
  grid->addWidget(fUi->FirmaLabel, 2, 0);
  grid->addWidget(FirmaIDComboBox(), 2, 1);
  fRowsMoved = true;
}

void TVerleihFilmFrame::SetFocus()
{
  if (fFirmaCount >= 2 && !fIgnoreFirma)
    FirmaIDComboBox()->setFocus();
  else if (fVerleihCount < 2)
    FilmIDComboBox()->setFocus();
  else
    VerleihIDComboBox()->setFocus();
}

// A single distributor needs no permission filter, since its key comes from a list already limited
// to the permitted ones; a second WHERE would also break the statement.
void TVerleihFilmFrame::FillFilmList(int verleihID)
{
  const QString order = QStringLiteral(" ORDER BY Kurztitel COLLATE noxCOLLATION ");
  if (verleihID <= 0)
    FilmIDComboBox()->SetListSQL(kFilmSQL + PermittedFilter() + order);
  else
    FilmIDComboBox()->SetListSQL(kFilmSQL + QStringLiteral(" WHERE VerleihID = ") + QString::number(verleihID) + order);
  FilmIDComboBox()->FillList();
}

void TVerleihFilmFrame::VerleihIDComboBoxChange()
{
  if (!FilmIDComboBox()->VirtualTable())
    return; // not initialised yet
  FillFilmList(ShownKey(VerleihIDComboBox()));
}

void TVerleihFilmFrame::FirmaIDComboBoxExitChange()
{
  FirmaDirty = true;
}

int TVerleihFilmFrame::FirmaID() const
{
  return fIgnoreFirma ? 0 : ShownKey(FirmaIDComboBox());
}

void TVerleihFilmFrame::SetFirmaID(int id)
{
  FirmaIDComboBox()->SetItemKey(id);
}

int TVerleihFilmFrame::VerleihID() const
{
  return fVerleihCount < 2 ? 0 : ShownKey(VerleihIDComboBox());
}

void TVerleihFilmFrame::SetVerleihID(int id)
{
  VerleihIDComboBox()->SetItemKey(id);
}

int TVerleihFilmFrame::FilmID() const
{
  return ShownKey(FilmIDComboBox());
}

void TVerleihFilmFrame::SetFilmID(int id)
{
  FilmIDComboBox()->SetItemKey(id);
}

QString TVerleihFilmFrame::Firma() const
{
  return FirmaIDComboBox()->currentText();
}

void TVerleihFilmFrame::SetIgnoreFirma(bool value)
{
  fIgnoreFirma = value;
  // Drops the choice for either value; the row itself is hidden only by the next Initialize.
  FirmaIDComboBox()->SetItemKey(0);
}
