#pragma once
class QWidget;
// Opens the definition editor for definition `radoQueryID`, or for a new definition in folder
// `radoFolderID` when `radoQueryID` is 0; true when the user saved.
bool RADOQueryBearbeiten(QWidget* parent, int radoQueryID, int radoFolderID);
