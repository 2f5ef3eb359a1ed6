-- The master tables whose in-memory copies the workstations refresh by change number.
-- Each gets its <Table>ChangeUID column, index and stamping and deletion triggers.

CALL procChangeTracking('Adresse', 'AdresseID');
CALL procChangeTracking('Bearbeiter', 'BearbeiterID');
CALL procChangeTracking('Betreiber', 'BetreiberID');
CALL procChangeTracking('Bezirk', 'BezirkID');
CALL procChangeTracking('Fassung', 'FassungID');
CALL procChangeTracking('Film', 'FilmID');
CALL procChangeTracking('Filmlager', 'FilmlagerID');
CALL procChangeTracking('Foerderkopie', 'FoerderkopieID');
CALL procChangeTracking('Haus', 'HausID');
CALL procChangeTracking('Kontakt', 'KontaktID');
CALL procChangeTracking('Konzern', 'KonzernID');
CALL procChangeTracking('Ort', 'OrtID');
CALL procChangeTracking('Theater', 'TheaterID');
CALL procChangeTracking('Verleih', 'VerleihID');
CALL procChangeTracking('Verleihland', 'VerleihlandID');
CALL procChangeTracking('Verrechnungart', 'VerrechnungartID');
CALL procChangeTracking('VPFFirma', 'VPFFirmaID');
