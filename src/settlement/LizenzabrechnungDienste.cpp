/*
 * Fills the service table through which the master data dialogs reach the licence settlement, so
 * that they need not include its classes. Each member is a lambda that creates the dialog or
 * settlement object, hands over the ids and runs it. Script checks go through an adapter around a
 * settlement object, and failures of a recalculation reach the caller as an exception.
 */
#include "settlement/LizenzabrechnungDienste.h"

#include "framework/db/noxGlobalsUnit.h"
#include "framework/util/noxTypes.h"
#include "settlement/LizenzabrechnungDruckenUnit.h"
#include "settlement/LizenzabrechnungNeuBerechnenUnit.h"
#include "settlement/LizenzabrechnungNeuDrucken.h"
#include "settlement/engine/MirandolClassesUnit.h"

namespace {

// Owns a whole settlement object built from the script, because the constants, variables and
// compiler that a check needs belong to that object.
class TLizenzScriptPruefung : public TLizenzScriptObjekt
{
public:
  explicit TLizenzScriptPruefung(const QString& script) : fEinsatz(script) {}
  QStringList Konstanten() const override { return fEinsatz.ScriptConstantsList(); }
  QStringList Variablen() const override { return fEinsatz.ScriptVariablesList(); }
  bool Compile(QString& meldung, int& zeile, int& spalte) override
  {
    zeile = 0;
    spalte = 0;
    // The handler delivers text and position of an error; the catch block below fills in only what
    // it did not report.
    fEinsatz.PascalScripter().SetCompileErrorHandler([&](const QString& text, int line, int column) {
      meldung = text;
      zeile = line;
      spalte = column;
    });
    try {
      fEinsatz.PascalScripter().Compile();
    } catch (const EScriptError& error) {
      if (meldung.isEmpty())
        meldung = error.Message();
      if (zeile == 0) {
        zeile = error.Line();
        spalte = error.Column();
      }
      return false;
    }
    return true;
  }

private:
  settlement::TEinsatz fEinsatz;
};

} // namespace

void InstallLizenzabrechnungDienste(TStammdatenServices& services)
{
  services.Einsatz = [](const QString& script) -> std::unique_ptr<TLizenzScriptObjekt> {
    return std::make_unique<TLizenzScriptPruefung>(script);
  };
  services.LizenzabrechnungFilter = [](int verleihID, int filmID, QWidget* parent) {
    // one dialog per browser: it keeps its date and template between runs and goes with the browser
    auto* dialog =
        parent ? parent->findChild<TLizenzabrechnungFilterForm*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    // Without a parent nobody would delete the dialog, so this pointer does it when the lambda
    // ends. With a parent it stays empty and the parent owns the dialog.
    std::unique_ptr<TLizenzabrechnungFilterForm> eigener;
    if (!dialog) {
      dialog = new TLizenzabrechnungFilterForm(parent);
      if (!parent)
        eigener.reset(dialog);
    }
    // Set on each call, because a dialog that is found again still holds the ids of the call
    // before.
    dialog->VerleihID = verleihID;
    dialog->FilmID = filmID;
    dialog->exec();
  };
  services.LizenzDruckWiederholen = [](int filmID, QWidget* parent) {
    TLizenzDruckWiederholenFormV2 dialog(parent);
    dialog.FilmID = filmID;
    dialog.exec();
  };
  services.LizenzabrechnungNeuBerechnen = [](int filmID, QWidget* parent) {
    TLizenzabrechnungNeuBerechnenForm dialog(parent);
    dialog.FFilmID = filmID;
    dialog.exec();
  };
  services.LizenzabrechnungenNeuBerechnen = [](TnoxGlobals& session, int filmID, const QString& notiz,
                                               const QDateTime& abDatum) {
    const settlement::TLizenzNeuberechnung ergebnis =
        settlement::LizenzabrechnungenNeuBerechnen(session, filmID, notiz, {}, abDatum);
    // The recalculation returns its errors as a list; they are joined one per line and thrown, so
    // the caller cannot take a partial failure for success.
    if (!ergebnis.Fehler.isEmpty())
      throw ENoxError(ergebnis.Fehler.join(QLatin1Char('\n')));
  };
}
