// The dispo book's pure part: district groups, booking rows, the three packing passes and the sort;
// the week counts around a reference week; the defaults file.

#include "engagements/DispoBuchUnit.h"

#include "shell/ShellImplicitSession.h"
#include "shell/core/SpielwocheUnit.h"

#include <QtCore/QFile>
#include <QtCore/QSaveFile>
#include <QtCore/QTextStream>

#include <algorithm>

namespace {

// ---- district groups and booking rows --------------------------------------------------------

// An entry joins the first group led by its district or by district 0.
void InGruppeEinordnen(QList<TDispoZeile>& ell, const Einsatz& e)
{
  for (TDispoZeile& gruppe : ell) {
    const int fuehrend = gruppe.first().BezirkID;
    if (fuehrend == e.BezirkID || fuehrend == 0) {
      gruppe.append(e);
      return;
    }
  }
  ell.append(TDispoZeile{e});
}

// Each group is cut into rows of consecutive entries of one booking (its weeks in load order).
QList<TDispoZeile> Buchungszeilen(const QList<TDispoZeile>& ell)
{
  QList<TDispoZeile> dll;
  for (const TDispoZeile& gruppe : ell) {
    for (qsizetype i = 0; i < gruppe.size(); ++i) {
      if (i == 0 || gruppe[i].TBNr != gruppe[i - 1].TBNr)
        dll.append(TDispoZeile{});
      dll.last().append(gruppe[i]);
    }
  }
  return dll;
}

// ---- packing ---------------------------------------------------------------------------------

enum class TKriterium { Theater, Ort, Bezirk };

bool KriteriumErfuellt(TKriterium kriterium, const Einsatz& p, const Einsatz& q)
{
  switch (kriterium) {
  case TKriterium::Theater: return p.TheaterID == q.TheaterID;
  case TKriterium::Ort: return p.OrtID == q.OrtID;
  case TKriterium::Bezirk: return p.BezirkID == q.BezirkID;
  }
  return false;
}

// One print can serve both: same version, the pass's criterion, never the same first or last day,
// and one ends before (or on the day) the other starts.
bool PaarVertraeglich(TKriterium kriterium, const Einsatz& p, const Einsatz& q)
{
  return p.FassungID == q.FassungID && KriteriumErfuellt(kriterium, p, q) && p.TerminVon != q.TerminVon
         && p.TerminBis != q.TerminBis && (q.TerminVon >= p.TerminBis || q.TerminBis <= p.TerminVon);
}

bool ZeilenVertraeglich(TKriterium kriterium, const TDispoZeile& zeile, const TDispoZeile& kandidat)
{
  for (const Einsatz& p : zeile)
    for (const Einsatz& q : kandidat)
      if (!PaarVertraeglich(kriterium, p, q))
        return false;
  return true;
}

void NachTerminVonOrdnen(TDispoZeile& zeile)
{
  std::stable_sort(zeile.begin(), zeile.end(),
                   [](const Einsatz& a, const Einsatz& b) { return a.TerminVon < b.TerminVon; });
}

// Row i takes the last compatible row at or after `bis`; the row removed marks the lower end of
// the next scan.
bool ZeileZusammenfuehren(QList<TDispoZeile>& dll, qsizetype i, qsizetype& bis, TKriterium kriterium)
{
  for (qsizetype k = dll.size() - 1; k >= bis; --k) {
    if (!ZeilenVertraeglich(kriterium, dll[i], dll[k]))
      continue;
    dll[i].append(dll[k]);
    NachTerminVonOrdnen(dll[i]);
    dll.removeAt(k);
    bis = k;
    return true;
  }
  return false;
}

void Packen(QList<TDispoZeile>& dll, TKriterium kriterium)
{
  for (qsizetype i = 0; i < dll.size(); ++i) {
    qsizetype bis = i + 1;
    while (ZeileZusammenfuehren(dll, i, bis, kriterium)) {
    }
  }
}

// ---- sort ------------------------------------------------------------------------------------

bool ZeileVor(const TDispoZeile& a, const TDispoZeile& b)
{
  const Einsatz& x = a.first();
  const Einsatz& y = b.first();
  if (x.BezirkID != y.BezirkID)
    return x.BezirkID < y.BezirkID;
  if (x.TBNr == y.TBNr)
    return x.TBWoche < y.TBWoche;
  if (x.FassungID != y.FassungID)
    return x.FassungID < y.FassungID;
  const auto vergleich = [](const QString& s, const QString& t) { return s.toUpper().compare(t.toUpper()); };
  if (const int c = vergleich(x.Ort, y.Ort); c != 0)
    return c < 0;
  if (const int c = vergleich(x.Theater, y.Theater); c != 0)
    return c < 0;
  return vergleich(x.Haus, y.Haus) < 0;
}

} // namespace

TDispoPackung DispoBuchPacken(const QList<Einsatz>& el)
{
  TDispoPackung packung;
  for (Einsatz e : el) {
    e.KopieNummer = 0;
    if (!packung.ErsterTerminVon.isValid() || e.TerminVon < packung.ErsterTerminVon)
      packung.ErsterTerminVon = e.TerminVon;
    if (!packung.LetzterTerminBis.isValid() || e.TerminBis > packung.LetzterTerminBis)
      packung.LetzterTerminBis = e.TerminBis;
    InGruppeEinordnen(packung.ELL, e);
  }
  packung.DLL = Buchungszeilen(packung.ELL);
  for (TKriterium kriterium : {TKriterium::Theater, TKriterium::Ort, TKriterium::Bezirk})
    Packen(packung.DLL, kriterium);
  std::stable_sort(packung.DLL.begin(), packung.DLL.end(), ZeileVor);
  return packung;
}

TDispoWochen DispoWochenUmReferenz(const QDate& ersterTag, const QDate& letzterTag, const QDate& referenz)
{
  TDispoWochen wochen;
  const QDate erste = Spielwochenbeginn(1, QDateTime(ersterTag, QTime())).date();
  const QDate letzte = Spielwochenbeginn(1, QDateTime(letzterTag, QTime())).date();
  wochen.WochenVorher = static_cast<int>(erste.daysTo(referenz) / 7);
  wochen.WochenNachher = static_cast<int>(referenz.daysTo(letzte) / 7);
  wochen.Tageoffset = erste;
  return wochen;
}

// ---- defaults file ---------------------------------------------------------------------------

TDispoDefaults LoadDispoDefaults(const QString& fileName)
{
  TDispoDefaults defaults;
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
    return defaults;
  QTextStream in(&file);
  while (!in.atEnd()) {
    const QString zeile = in.readLine();
    const qsizetype gleich = zeile.indexOf(QLatin1Char('='));
    if (gleich > 0)
      defaults.insert(zeile.left(gleich), zeile.mid(gleich + 1));
  }
  return defaults;
}

bool SaveDispoDefaults(const QString& fileName, const TDispoDefaults& defaults)
{
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
    return false;
  QTextStream out(&file);
  for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
    out << it.key() << '=' << it.value() << '\n';
  out.flush();
  return file.commit();
}
