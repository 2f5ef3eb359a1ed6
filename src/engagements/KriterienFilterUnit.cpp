/*
 * Turns a table of criterion definitions into nodes of the filter form's tree and returns a lookup
 * from criterion id to node, through which a form later reads the conditions as SQL text. The tree
 * owns the nodes, so the pointers in the lookup are valid only until the tree is emptied. The
 * functions at the end read the session's companies and permitted distributors and give false or
 * an empty text when noxGlobals is null.
 */
#include "engagements/KriterienFilterUnit.h"

#include "framework/filter/FilterFormUnit.h"
#include "framework/filter/TFilterKriterium.h"
#include "framework/filter/TFilterTreeItem.h"

#include <QtWidgets/QTreeWidget>

#include <memory>

namespace {

TFilterTreeItem* Anhaengen(TFilterForm& form, QTreeWidgetItem* parent, TFilterTreeItem* node)
{
  if (parent)
    parent->addChild(node);
  else
    form.TreeView()->addTopLevelItem(node);
  return node;
}

TFilterTreeItem* Gruppe(TFilterForm& form, QTreeWidgetItem* parent, QHash<QString, TFilterTreeItem*>& gruppen,
                        const char* caption)
{
  const QString text = QString::fromUtf8(caption);
  // The groups are known for one build only. With the captions Film, Kino, Film the third
  // criterion goes under the first Film node, while a second build under another parent creates
  // its own.
  if (TFilterTreeItem* vorhanden = gruppen.value(text))
    return vorhanden;
  TFilterTreeItem* node = Anhaengen(form, parent, new TFilterTreeItem(text));
  gruppen.insert(text, node);
  return node;
}

} // namespace

QString TKriterienBaum::SQL(int gid) const
{
  const TFilterTreeItem* node = Node(gid);
  return node && node->Kriterium() ? node->Kriterium()->FilterSQL : QString();
}

QString TKriterienBaum::Teil(int gid, const QString& vor, const QString& nach) const
{
  // With the default brackets "FilmID IN(3)" becomes " AND (FilmID IN(3)) "; they keep an OR
  // inside the condition from binding to its neighbours.
  const QString sql = SQL(gid);
  return sql.isEmpty() ? QString() : vor + sql + nach;
}

TKriterienBaum KriterienBaumAufbauen(TFilterForm& form, QTreeWidgetItem* parent,
                                     std::span<const TKriteriumDefinition> definitionen)
{
  if (!parent)
    form.TreeView()->clear();
  TKriterienBaum baum;
  QHash<QString, TFilterTreeItem*> gruppen;
  for (const TKriteriumDefinition& d : definitionen) {
    QTreeWidgetItem* ziel = d.Gruppe ? Gruppe(form, parent, gruppen, d.Gruppe) : parent;
    // The definition names its cache as a member pointer, so a static table can be used: the
    // pointer is resolved against the current session at each build.
    TnoxVirtualTable* cache = d.Cache && noxGlobals ? noxGlobals->*d.Cache : nullptr;
    const QString caption = QString::fromUtf8(d.Caption);
    auto kriterium = std::make_unique<TFilterKriterium>(d.GID, QString::fromUtf8(d.Feldname), d.ListSQL, std::nullopt,
                                                        std::nullopt, form.DupCheck(), d.Typ, cache, d.SingleData);
    kriterium->Bezeichnung = caption;
    auto* node = new TFilterTreeItem(caption);
    node->SetKriterium(std::move(kriterium));
    baum.Merken(d.GID, Anhaengen(form, ziel, node));
  }
  return baum;
}

bool MehrereFirmen()
{
  return noxGlobals && noxGlobals->FirmaCount > 1;
}

QString ErlaubteVerleihIDs()
{
  return noxGlobals && noxGlobals->UserIsRestricted() ? noxGlobals->GetPermittedVerleihIDs() : QString();
}

QString VerleihEinschraenkung()
{
  const QString ids = ErlaubteVerleihIDs();
  return ids.isEmpty() ? QString() : QStringLiteral(" AND VerleihID IN(") + ids + QLatin1Char(')');
}
