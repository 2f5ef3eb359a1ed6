/*
 * Shows the category names of one record in one group as a comma-separated, read-only line. A new
 * record ID triggers Refresh, which queries the names through the global session and replaces the
 * whole text. The group is read at that moment, so a host sets the group before the record.
 */
#include "shell/KategorieDisplayFrameUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/forms/noxFormServices.h"

#include <QtCore/QStringList>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>

TKategorieDisplayFrame::TKategorieDisplayFrame(QWidget* parent) : QFrame(parent)
{
  setObjectName(QStringLiteral("KategorieDisplayFrame"));
  setAutoFillBackground(true);
  // Both colour roles are needed: Window paints the frame, Base the inside of the text field.
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  white.setColor(QPalette::Base, Qt::white);
  setPalette(white);

  auto* label = new QLabel(QStringLiteral("Kat.:"), this);
  label->setObjectName(QStringLiteral("KategorieLabel"));
  fMemo = new QPlainTextEdit(this);
  fMemo->setObjectName(QStringLiteral("KategorieMemo"));
  fMemo->setReadOnly(true);
  fMemo->setFrameShape(QFrame::NoFrame);
  fMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // One text line plus 8 pixels for the margins; longer lists are reached with the scroll bar.
  fMemo->setFixedHeight(fMemo->fontMetrics().lineSpacing() + 8);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(label, 0, Qt::AlignTop);
  layout->addWidget(fMemo, 1);
}

void TKategorieDisplayFrame::SetZuordnungID(int id)
{
  // The ID starts at 0, so setting 0 on a new frame runs no query.
  if (id == fZuordnungID)
    return;
  // Stored before Refresh, which binds it in the query.
  fZuordnungID = id;
  Refresh();
}

QString TKategorieDisplayFrame::Text() const
{
  return fMemo->toPlainText();
}

void TKategorieDisplayFrame::Refresh()
{
  QStringList names;
  try {
    // The placeholders are positional: group first, record second.
    QSqlQuery query = noxGlobals->Run(QStringLiteral("SELECT Kategorie FROM Kategorie, KategorieZuordnung "
                                                     "WHERE KategorieZuordnung.KategorieID = Kategorie.KategorieID "
                                                     "AND Kategorie.KategoriengruppeID = ? "
                                                     "AND KategorieZuordnung.ZuordnungID = ? "
                                                     "ORDER BY Kategorie"),
                                      {fKategoriengruppeID, fZuordnungID});
    while (query.next())
      names << query.value(0).toString();
  } catch (const std::exception& e) {
    // Emptied before the error is shown, so the previous record's names do not stand beside the
    // new record.
    fMemo->clear();
    noxFormServices().ShowDatabaseError(QString(), e);
    return;
  }
  // Two rows "Drama" and "Krimi" become "Drama, Krimi"; no rows leave the field empty.
  fMemo->setPlainText(names.join(QStringLiteral(", ")));
}
