#pragma once
// The documents area joins the program: the query engine's definition browser and the favourites
// window, the dunning letters' report host, the database export and the licence tables behind the
// script function. Below: what the program's install list hands from here to the areas beside
// this one.

#include <QtCore/QString>

class QWidget;
class TProgramRegistry;

void InstallDocuments(TProgramRegistry& registry);

// The module print dialog over the box-office templates, for the rows of `where`, with the
// description; modal.
void BoxofficeDrucken(const QString& where, const QString& beschreibung, QWidget* parent);
