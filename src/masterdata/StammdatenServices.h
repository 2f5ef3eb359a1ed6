#pragma once
// What the master-data windows reach of windows that later areas build (the accounting document
// types' editor, the engagement window, the e-delivery and dunning dialogs ...). The area that
// builds such a window sets its member at start; until then the master-data window says that the
// function is not yet available and changes nothing.

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>

class QWidget;
class TnoxGlobals;

// What the licensor dialog uses of the licence-settlement object of one engagement: the names a
// settlement script may use and a compile of the script the object was created with.
class TLizenzScriptObjekt
{
public:
  virtual ~TLizenzScriptObjekt() = default;
  virtual QStringList Konstanten() const = 0;
  virtual QStringList Variablen() const = 0;
  // False on a syntax error, with the message and its position (line and column, both from 1).
  virtual bool Compile(QString& meldung, int& zeile, int& spalte) = 0;
};

// The engagement window's current engagement: its film, town, chain, operator, cinema and screen,
// each -1 while that window is closed or lists nothing.
struct TAktuellerEinsatz
{
  int FilmID = -1;
  int OrtID = -1;
  int KonzernID = -1;
  int BetreiberID = -1;
  int TheaterID = -1;
  int HausID = -1;
};

struct TStammdatenServices
{
  // The accounting document type's editor: opens the type `id` for editing over `parent`; true
  // when it was saved. The accounting area sets it.
  std::function<bool(int& id, QWidget* parent)> BelegartDaten;
  // The e-delivery depot dialog in mode `modus` (0: film, 1: cinema) for the record `id`, modal;
  // true on OK.
  // The engagements area sets it.
  std::function<bool(int modus, int id, QWidget* parent)> EDeliveryDaten;
  // The engagement window shows exactly the engagements of `where` (" WHERE ..."), positioned on
  // `einsatzID`, in the order `orderBy`; false when no row was found. Empty while the engagement
  // window is not open: callers then do nothing.
  std::function<bool(const QString& where, int einsatzID, const QString& orderBy)> EinsatzFilterAusSQLWhere;
  // The engagement window's current engagement, which the film, town and network browsers open on.
  // The engagements area sets it; while empty they open on no record.
  std::function<TAktuellerEinsatz()> AktuellerEinsatz;
  // The dunning dialog with the operator preselected (and its open items not yet due), modal.
  // The payments area sets it.
  std::function<void(int betreiberID, QWidget* parent)> MahnungFilterDialog;
  // The licence-settlement object created with a script text (empty for none). The settlement
  // area sets it; while empty the licensor dialog offers no names and checks no script.
  std::function<std::unique_ptr<TLizenzScriptObjekt>(const QString& script)> Einsatz;

  // ---- the film browser's settlement and engagement dialogs ------------------------------------
  // (the e-delivery check list is EDeliveryDaten in mode 0 with the film's key)
  // The licence settlement run dialog, preset to the company and the film, modal. The settlement
  // area keeps one dialog per browser (`parent`) until the browser closes.
  std::function<void(int verleihID, int filmID, QWidget* parent)> LizenzabrechnungFilter;
  // The reprint dialog of licence settlements for the film (-1: the film has no settled
  // engagements), modal.
  std::function<void(int filmID, QWidget* parent)> LizenzDruckWiederholen;
  // The recalculation dialog of the film's earlier licence runs, modal.
  std::function<void(int filmID, QWidget* parent)> LizenzabrechnungNeuBerechnen;
  // Re-runs, in ascending order of licence date, every licence run of the film from `abDatum` on
  // with the note, on the session of the caller's transaction; raises on failure.
  std::function<void(TnoxGlobals& session, int filmID, const QString& notiz, const QDateTime& abDatum)>
      LizenzabrechnungenNeuBerechnen;
  // The list of all versions the program offers, modal.
  std::function<void(QWidget* parent)> FassungenDialog;
  // The operator browser's label export: its operator filter (" WHERE ..." over qryBetreiber, empty
  // when none is set) and the current operator, modal. The engagements area sets it.
  std::function<void(const QString& betreiberFilter, int betreiberID, QWidget* parent)> EtikettenExport;
};

// The services in use; members are empty until their area sets them.
TStammdatenServices& StammdatenServices();

// "<funktion> ist noch nicht verfügbar.", the message of an empty member.
QString NochNichtVerfuegbar(const QString& funktion);
