/*
 * Defines the two texts for a payment not booked and one booked.
 */
#include "payments/collection/EinsatzZahlungDatenForm.h"

const QString TEinsatzZahlungDatenForm::kNichtGebucht = QStringLiteral("nicht gebucht");
const QString TEinsatzZahlungDatenForm::kGebucht = QStringLiteral("gebucht (Stornierung durch Eingabe von Betrag 0,0)");
