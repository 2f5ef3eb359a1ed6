#pragma once
// What the print dialogs of the bookkeeping lists share: the chain, operator, country, district and
// clerk lists with their "<keine Auswahl>" entry and the period texts. They print through the
// report services' ListeDrucken.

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
