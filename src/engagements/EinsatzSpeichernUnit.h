#pragma once
// The save of the engagement dialog: checks the entries in a fixed order, asks every question
// before the transaction begins, then writes the engagement row with its series values, its
// fixed-price booking, its print jobs, the category of customer 22 and the automatic prolongation
// in one transaction. Notices follow only after the commit; a refusal found inside the transaction
// rolls it back first. The dialog hands over what was typed, the save never touches a widget.

#include "engagements/EinsatzDatenRegeln.h"

#include <QtCore/QDate>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>

#include <functional>

class QSqlRecord;

// The controls a refused entry sends the focus to.
enum class TEinsatzFeld {
  Keines,
  Film,
  Ort,
  Theater,
  Haus,
  Fassung,
  Vorstellungsart,
  Garantie,
  Reklame,
  Spio,
  Fracht,
  TerminVon,
  TerminBis,
  LMSatz,
  Mindestspielzeit,
  VorstellungenTag,
  AnzahlTrailer,
};

// The columns of an engagement and its series that the dialog shows and the save decides by, as
// they were read; empty when nothing was read.
struct TEinsatzStand
{
  QVariantList Werte;
  bool Geladen() const { return !Werte.isEmpty(); }
  friend bool operator==(const TEinsatzStand&, const TEinsatzStand&) = default;
};

// What the dialog holds when OK is pressed: keys of the combos (-1 when nothing valid is chosen)
// and the texts of the edits as typed.
struct TEinsatzEingabe
{
  int Modus = 0; // bmNeuaufnahme, bmBearbeitung, bmProlongation or bmKlonung
  int ID = 0;    // the row edited, or the source row of a prolongation or clone
  int FilmID = -1;
  int VerleihlandID = -1;
  int OrtID = -1;
  int TheaterID = -1;
  int HausID = -1;
  int FassungID = -1;
  int FoerderkopieID = -1;
  int VorstellungsartID = -1;
  int MwStID = -1;
  int VPFBookingSchemeID = -1;
  QString TerminVon, TerminBis; // "dd.mm.yyyy"
  QString LMSatz;               // percent
  QString LMGarantie, Reklame, Spio, Fracht;
  QString Mindestspielzeit, VorstellungenTag, AnzahlTrailer;
  QString Notiz, Seriennotiz, Versandnotiz, Ruecknotiz;
  bool EDelivery = false; // the series insists on a hard disk
  bool InVersandlisteAnzeigen = false;
  bool HatReklame = false;
  bool VorfuehrungGesperrt = false;
  bool Abgeschlossen = false; // "Dieser Einsatz kann nicht mehr prolongiert werden"
  bool Drucken = true;        // "Zu den Druckjobs hinzufügen"
  // Edit: the row as the dialog loaded it. The save writes only while the row still holds it;
  // without it the save compares with the row as it first reads it itself.
  TEinsatzStand Geladen;
  friend bool operator==(const TEinsatzEingabe&, const TEinsatzEingabe&) = default;
};

class TEinsatzSpeichern
{
public:
  explicit TEinsatzSpeichern(const TEinsatzEingabe& eingabe);

  // Checks, asks and writes. False when an entry was refused, a question answered "Nein" or the
  // transaction failed; the database is then as before.
  bool Speichern();
  // The key of the row written (the new one for new rows).
  int EinsatzID() const { return fEinsatzID; }
  // The control of the last refused entry.
  TEinsatzFeld FehlerFeld() const { return fFehlerFeld; }

  // The count of live engagements of the film in the version and play week, as the copies warning
  // counts them; `ausser` leaves one row out.
  static int EinsaetzeInSpielwoche(int filmID, int fassungID, const QDate& spielwoche, int ausser);

  // The series columns under the names the stand reads them by, for a query that joins
  // EinsatzSerie as "s" to the engagement.
  static QString SerienSpalten();
  // The stand of a row that holds the engagement's columns and SerienSpalten().
  static TEinsatzStand Stand(const QSqlRecord& zeile);
  // The stand of the engagement as the database holds it now.
  static TEinsatzStand StandLesen(int einsatzID);

private:
  struct TWerte;
  struct TQuelle;
  struct TNachCommit;

  static void LadeQuelle(int einsatzID, TQuelle& quelle, bool sperren);
  static void Unveraendert(int einsatzID, const TEinsatzStand& geladen, const TEinsatzStand& jetzt);
  bool Pruefen(TWerte& werte);
  bool Refuse(const QString& text, TEinsatzFeld feld);
  bool Warnungen(const TWerte& werte);
  bool Rueckfragen(TWerte& werte);
  void Schreiben(TWerte& werte, TNachCommit& nachher);
  int ZeileSchreiben(TWerte& werte);
  void Festpreiswechsel(TWerte& werte);
  void Druckjobs(TWerte& werte, TNachCommit& nachher);
  void SerienWerte(const TWerte& werte, TNachCommit& nachher);
  void Nachher(const TWerte& werte, const TNachCommit& nachher);

  TEinsatzEingabe fEingabe;
  int fEinsatzID = 0;
  TEinsatzFeld fFehlerFeld = TEinsatzFeld::Keines;
};
