/*
 * Shared helpers for pick lists, label widths and month texts. The list functions rely on entry 0
 * being the "no selection" entry, which BuHListeVorbereiten sets up and BuHGewaehlt reports as 0.
 */
#include "payments/accounting/AbrechnungenBuHDruck.h"

#include "framework/controls/TnoxComboBox.h"

#include <QtCore/QLocale>
#include <QtWidgets/QLabel>

#include <algorithm>

void BuHListeVorbereiten(TnoxComboBox* liste, TnoxVirtualTable* cache, const QString& sql)
{
  liste->SetShowNoSelection(true);
  liste->SetNoSelectionID(0);
  liste->SetMandatory(false);
  liste->SetShowNew(false);
  liste->SetVirtualTable(cache);
  liste->SetListSQL(sql);
  liste->FillList();
  liste->setCurrentIndex(0);
}

void BuHListeNeuFuellen(TnoxComboBox* liste, const QString& sql)
{
  // The key is read before the refill, since the same entry can stand at another index afterwards.
  // A key no longer listed gives -1 and leaves entry 0 chosen.
  const int gewaehlt = BuHGewaehlt(liste);
  liste->SetListSQL(sql);
  liste->FillList();
  liste->setCurrentIndex(0);
  if (gewaehlt > 0) {
    const int index = liste->findData(gewaehlt);
    if (index > 0)
      liste->setCurrentIndex(index);
  }
}

void BuHBeschriftungenAusrichten(QWidget* frame, const QList<QLabel*>& eigene)
{
  // The search includes nested labels; labels outside the frame come in through the second
  // parameter.
  QList<QLabel*> alle = frame->findChildren<QLabel*>();
  alle << eigene;
  int breite = 0;
  for (const QLabel* beschriftung : alle)
    breite = std::max(breite, beschriftung->sizeHint().width());
  for (QLabel* beschriftung : alle)
    beschriftung->setMinimumWidth(breite);
}

int BuHGewaehlt(TnoxComboBox* liste)
{
  return liste->currentIndex() > 0 ? liste->currentData().toInt() : 0;
}

QString BuHMonatsname(int monat)
{
  return QLocale(QLocale::German, QLocale::Germany).standaloneMonthName(monat, QLocale::LongFormat);
}

QDate BuHMonatsende(int jahr, int monat)
{
  const QDate erster(jahr, monat, 1);
  // February 2024 has 29 days, so 28 days after the first is the 29th.
  return erster.addDays(erster.daysInMonth() - 1);
}

QString BuHMonatJahr(const QDate& tag)
{
  return QLocale(QLocale::German, QLocale::Germany).toString(tag, QStringLiteral("MMM yyyy"));
}
