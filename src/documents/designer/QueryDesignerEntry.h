#pragma once
class QString;
class QWidget;
// Opens the query designer on `sql`; true with `sql` replaced by the designed statement on OK.
bool QueryDesignerAusfuehren(QWidget* parent, QString& sql);
