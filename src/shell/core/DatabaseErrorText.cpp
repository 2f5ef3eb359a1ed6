#include "shell/core/DatabaseErrorText.h"

#include "framework/util/noxTypes.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>

namespace {

const QString SqlStateForeignKey = QStringLiteral("23503");
const QString SqlStateUnique = QStringLiteral("23505");
const QString SqlStateInsufficientPrivilege = QStringLiteral("42501");
const QString SqlStateOutOfMemory = QStringLiteral("53200");
// "active SQL transaction": a statement that would change the access mode or isolation of the
// transaction it runs in (set_config('transaction_read_only', 'off', ...)), or one that must not
// run in a transaction at all
const QString SqlStateInTransaction = QStringLiteral("25001");

// The program's tables in their own spelling; the server reports names in lower case.
const char* const TableNames[] = {
    "Abrechnung",
    "AbrechnungFehler",
    "Adresse",
    "Bank",
    "BasisFassung",
    "Bearbeiter",
    "Betreiber",
    "Bezirk",
    "Boxoffice",
    "BoxofficeStatistik",
    "Buchung",
    "Bundesland",
    "ChangeTracking",
    "DB",
    "DispoDiff",
    "EDelivery",
    "Einsatz",
    "EinsatzBerechnet",
    "EinsatzSerie",
    "eTransferDatei",
    "Fassung",
    "FassungTyp",
    "Fibu",
    "FibuBelegart",
    "FibuExport",
    "Files",
    "Film",
    "FilmFassung",
    "FilmLeihmietsatz",
    "FilmReklameDetail",
    "FilmVPF",
    "Filmlager",
    "Filterpreset",
    "Foerderkopie",
    "Haus",
    "Karte",
    "KDM",
    "Kategorie",
    "KategorieZuordnung",
    "Klassifizierung",
    "Kontakt",
    "Konzern",
    "KonzernKontakt",
    "LMSatz",
    "Land",
    "Lastschrift",
    "Lizenzabrechnung",
    "LizenzabrechnungSummeAE",
    "Loeschlog",
    "MwSt",
    "OPStatistik",
    "Ort",
    "Ortart",
    "Programm",
    "Protokoll",
    "RADOContext",
    "RADOFolder",
    "RADOQuery",
    "Reklameart",
    "Reklameversand",
    "ReklameversandDetail",
    "Script",
    "SpielwochenOffset",
    "SprachFassung",
    "Status",
    "Tagesinformation",
    "TBDruck",
    "Theater",
    "TonFassung",
    "Umsatz",
    "VPFBookingScheme",
    "VPFFirma",
    "Verleih",
    "Verleihbank",
    "Verleihland",
    "Verrechnung",
    "Verrechnungart",
    "Vorstellung",
    "Vorstellungsart",
    "Watchdog",
    "Zahlung",
    "Zahlungseingang",
    "ZahlungseingangArt",
};

QString KnownSpelling(const QString& tableName)
{
  for (const char* name : TableNames) {
    const QString spelled = QString::fromLatin1(name);
    if (spelled.compare(tableName, Qt::CaseInsensitive) == 0)
      return spelled;
  }
  return QString();
}

// The constraint names as the server quotes them, whatever its message language. A foreign key may
// carry a suffix after the two tables when a table refers to another more than once.
const QRegularExpression& ForeignKeyName()
{
  static const QRegularExpression re(
      QStringLiteral("(?<![A-Za-z0-9_])FK_([A-Za-z0-9]+)_([A-Za-z0-9]+)(?:_[A-Za-z0-9]+)*(?![A-Za-z0-9_])"),
      QRegularExpression::CaseInsensitiveOption);
  return re;
}

const QRegularExpression& UniqueKeyName()
{
  static const QRegularExpression re(QStringLiteral("(?<![A-Za-z0-9_])UQ__([A-Za-z0-9]+)__"),
                                     QRegularExpression::CaseInsensitiveOption);
  return re;
}

// The duplicate value of the server's detail line "Key (columns)=(value) ...".
const QRegularExpression& DuplicateValue()
{
  static const QRegularExpression re(QStringLiteral("\\)=\\((.*)\\)"));
  return re;
}

QString PrimaryLine(const QString& text)
{
  return text.section(QLatin1Char('\n'), 0, 0);
}

// A row that others still reference: the server names the referencing table after the constraint
// ("... violates foreign key constraint "fk_buchung_einsatz" on table "buchung""); an insert or
// update of the referencing row ends its first line with the constraint.
bool ReferencedRowConflict(const QString& primaryLine, const QRegularExpressionMatch& constraint)
{
  static const QRegularExpression wordAfter(QStringLiteral("\\w"), QRegularExpression::UseUnicodePropertiesOption);
  const QString rest = primaryLine.mid(constraint.capturedEnd());
  return rest.contains(wordAfter);
}

QString ForeignKeyText(const QString& errorText)
{
  const QString primary = PrimaryLine(errorText);
  const QRegularExpressionMatch match = ForeignKeyName().match(primary);
  if (!match.hasMatch() || !ReferencedRowConflict(primary, match))
    return QString();
  return QStringLiteral("Sie können diesen Datensatz nicht löschen, weil sich noch andere Datensätze vom Typ ")
         + TableDisplayName(match.captured(1)) + QStringLiteral(" darauf beziehen. Löschen Sie diese bitte zuerst!");
}

// Unique keys that guard a rule rather than a name: the generic text would name a record kind and a
// key value that tell the user nothing, so these say what stands in the way.
struct TRuleKey
{
  const char* Name; // as the server reports it, in lower case
  const char* Text;
};
const TRuleKey RuleKeys[] = {
    {"uq__tbdruck__einsatzid",
     "Für diesen Einsatz steht bereits eine ungedruckte Rechnung, Schätzrechnung oder Stornorechnung in den "
     "Druckjobs. Ein Einsatz kann nur einen ungedruckten Rechnungsbeleg haben."},
};

QString RuleKeyText(const QString& primaryLine)
{
  for (const TRuleKey& key : RuleKeys) {
    const QRegularExpression name(QStringLiteral("(?<![A-Za-z0-9_])") + QString::fromLatin1(key.Name)
                                      + QStringLiteral("(?![A-Za-z0-9_])"),
                                  QRegularExpression::CaseInsensitiveOption);
    if (name.match(primaryLine).hasMatch())
      return QString::fromUtf8(key.Text);
  }
  return QString();
}

QString UniqueKeyText(const QString& errorText)
{
  const QString rule = RuleKeyText(PrimaryLine(errorText));
  if (!rule.isEmpty())
    return rule;
  const QRegularExpressionMatch name = UniqueKeyName().match(PrimaryLine(errorText));
  if (!name.hasMatch())
    return QString();
  const QRegularExpressionMatch value = DuplicateValue().match(errorText, name.capturedEnd());
  if (!value.hasMatch())
    return QString();
  return QStringLiteral("Sie können diesen Datensatz vom Typ ") + TableDisplayName(name.captured(1))
         + QStringLiteral(" nicht anlegen, weil es \"") + value.captured(1) + QStringLiteral("\" bereits gibt.");
}

// A row the login's restriction to some distributors does not let it write: the server names the
// table of the violated row-level security policy last, in its quotes ("zahlung" or »zahlung«).
const QRegularExpression& PolicyTable()
{
  static const QRegularExpression re(
      QStringLiteral("(?:row-level security|Zeilenebene).*[\"\u00bb]([A-Za-z0-9_]+)[\"\u00ab]"),
      QRegularExpression::CaseInsensitiveOption);
  return re;
}

QString PolicyText(const QString& errorText)
{
  const QRegularExpressionMatch match = PolicyTable().match(PrimaryLine(errorText));
  if (!match.hasMatch())
    return QString();
  return QStringLiteral("Sie dürfen diesen Datensatz vom Typ ") + TableDisplayName(match.captured(1))
         + QStringLiteral(
             " nicht schreiben: er gehört zu einem Verleih, für den Ihre Anmeldung nicht freigegeben ist.");
}

bool OutOfMemory(const QString& errorText, const QString& sqlState)
{
  return sqlState == SqlStateOutOfMemory || errorText.contains(QLatin1String("out of memory"), Qt::CaseInsensitive);
}

// A state that names another kind of error rules the pattern out; no state leaves it to the text.
bool StateAllows(const QString& sqlState, const QString& expected)
{
  return sqlState.isEmpty() || sqlState == expected;
}

} // namespace

QString TableDisplayName(const QString& tableName)
{
  if (tableName.compare(QLatin1String("dispodiff"), Qt::CaseInsensitive) == 0)
    return QStringLiteral("Einsatz");
  const QString spelled = KnownSpelling(tableName);
  if (!spelled.isEmpty())
    return spelled;
  if (tableName.isEmpty())
    return tableName;
  return tableName.left(1).toUpper() + tableName.mid(1);
}

QString TranslateDatabaseError(const QString& errorText, const QString& sqlState)
{
  QString result = errorText;
  if (StateAllows(sqlState, SqlStateForeignKey)) {
    const QString text = ForeignKeyText(errorText);
    if (!text.isEmpty())
      result = text;
  }
  if (StateAllows(sqlState, SqlStateUnique)) {
    const QString text = UniqueKeyText(errorText);
    if (!text.isEmpty())
      result = text;
  }
  if (sqlState == SqlStateInTransaction)
    result = QStringLiteral(
        "Die Anweisung versucht, den Schreibschutz oder die Isolationsstufe der Transaktion zu ändern, in "
        "der sie läuft, oder sie darf in einer Transaktion nicht laufen. Das ist nicht erlaubt; es "
        "wurde nichts geändert.");
  if (StateAllows(sqlState, SqlStateInsufficientPrivilege)) {
    const QString text = PolicyText(errorText);
    if (!text.isEmpty())
      result = text;
  }
  if (OutOfMemory(errorText, sqlState))
    result = QStringLiteral("Diese Funktion konnte nicht ausgeführt werden, weil Ihr Arbeisspeicher nicht "
                            "ausreichend groß ist.");
  return result;
}

QString DatabaseErrorText(const std::exception& error)
{
  QString text;
  if (const auto* database = dynamic_cast<const ENoxDatabaseError*>(&error)) {
    const QString serverText = database->ServerText().isEmpty() ? database->Message() : database->ServerText();
    const QString translated = TranslateDatabaseError(serverText, database->SqlState());
    text = translated == serverText ? database->Message() : translated;
  } else if (const auto* failure = dynamic_cast<const ENoxError*>(&error)) {
    text = TranslateDatabaseError(failure->Message());
  } else {
    text = TranslateDatabaseError(QString::fromLocal8Bit(error.what()));
  }
  return text;
}
