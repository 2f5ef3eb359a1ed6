#pragma once
// What the print dialogs of the bookkeeping lists share: the chain, operator, country, district and
// clerk lists with their "<keine Auswahl>" entry, the period texts and the run of a report template
// of the query engine into a temporary PDF that is opened.

#include <QtCore/QDate>
#include <QtCore/QList>
#include <QtCore/QString>

class QLabel;
class QWidget;
class TnoxComboBox;
class TnoxVirtualTable;

// Prepares a pick list over a cache (or, without one, the database) with "<keine Auswahl>" first
// and chosen.
void BuHListeVorbereiten(TnoxComboBox* liste, TnoxVirtualTable* cache, const QString& sql);
// Fills the list again from `sql`, keeping the chosen key where it is still there.
void BuHListeNeuFuellen(TnoxComboBox* liste, const QString& sql);
// The chosen key, 0 for "<keine Auswahl>" or an empty list.
int BuHGewaehlt(TnoxComboBox* liste);

// Gives the captions of the selector frame and the dialog's own fields one width, so that they form
// one column.
void BuHBeschriftungenAusrichten(QWidget* frame, const QList<QLabel*>& eigene);

// "Januar" ... "Dezember".
QString BuHMonatsname(int monat);
// The last day of a month.
QDate BuHMonatsende(int jahr, int monat);
// A month as the subtitles name it ("Dez. 2024").
QString BuHMonatJahr(const QDate& tag);

// Runs report template `vorlageID` into a new temporary PDF and opens it. False (with the message
// shown) while printing is not installed; errors of the run propagate.
bool BuHBerichtDrucken(int vorlageID, const QString& titel, const QString& untertitel, const QString& where);
