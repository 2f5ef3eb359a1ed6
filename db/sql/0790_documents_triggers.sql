-- Invoice data of print jobs and the invoice state of engagements, kept by the database.

-- A new job takes the engagement's distributor and booking company when the program gives none.
-- An invoice job (8 invoice, 9 estimate invoice, 11 cancellation invoice) also takes the
-- engagement's invoice number and document date, and a cancellation invoice is linked to the
-- newest invoice job of the engagement that no other cancellation invoice cancels yet.
-- Dunning letters (Art 10) carry an operator key in EinsatzID and are left alone.
CREATE FUNCTION trg_tbdruck_invoice() RETURNS trigger
LANGUAGE plpgsql AS $$
DECLARE
  e record;
BEGIN
  IF fnIstMahnungsart(NEW.Art) THEN
    RETURN NEW;
  END IF;
  SELECT ei.FirmaID, f.VerleihID, ei.Rechnungsnummer, ei.Belegdatum INTO e
  FROM Einsatz ei JOIN Film f ON f.FilmID = ei.FilmID
  WHERE ei.EinsatzID = NEW.EinsatzID;
  IF NOT FOUND THEN
    -- an invoice document without its engagement would carry no number and no claim
    IF fnIstRechnungsart(NEW.Art) THEN
      RAISE EXCEPTION 'Den Einsatz % gibt es nicht (mehr); der Rechnungsbeleg wurde nicht angelegt.', NEW.EinsatzID
        USING ERRCODE = 'foreign_key_violation';
    END IF;
    RETURN NEW;
  END IF;
  NEW.VerleihID := COALESCE(NEW.VerleihID, e.VerleihID);
  NEW.FirmaID := COALESCE(NEW.FirmaID, e.FirmaID);
  IF fnIstRechnungsart(NEW.Art) THEN
    NEW.Rechnungsnummer := e.Rechnungsnummer;
    NEW.Belegdatum := e.Belegdatum;
  END IF;
  IF fnIstStornorechnungsart(NEW.Art) AND NEW.StornierteTBDruckID IS NULL THEN
    SELECT r.TBDruckID INTO NEW.StornierteTBDruckID
    FROM TBDruck r
    WHERE r.EinsatzID = NEW.EinsatzID AND fnIstStornierbareRechnungsart(r.Art)
      AND NOT EXISTS (SELECT 1 FROM TBDruck s WHERE fnIstStornorechnungsart(s.Art) AND s.StornierteTBDruckID = r.TBDruckID)
    ORDER BY r.TBDruckID DESC
    LIMIT 1;
  END IF;
  RETURN NEW;
END $$;

CREATE TRIGGER trg_tbdruck_invoice
BEFORE INSERT ON TBDruck
FOR EACH ROW EXECUTE FUNCTION trg_tbdruck_invoice();

-- Invoice state of an engagement from its newest invoice job: none 0; invoice or estimate invoice
-- unprinted 1, printed 2; cancellation invoice unprinted 3, printed 0 (nothing left to pay on).
-- ReTBDruckID is that job while it stands for an invoice.
CREATE FUNCTION fnEinsatzReStatus(p_EinsatzID integer) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
  j record;
  v_status smallint := 0;
  v_job integer;
BEGIN
  SELECT t.TBDruckID, t.Art, t.Datum INTO j
  FROM TBDruck t
  WHERE t.EinsatzID = p_EinsatzID AND fnIstRechnungsart(t.Art)
  ORDER BY t.TBDruckID DESC
  LIMIT 1;
  IF FOUND THEN
    IF fnIstStornierbareRechnungsart(j.Art) THEN
      v_status := CASE WHEN j.Datum IS NULL THEN 1 ELSE 2 END;
      v_job := j.TBDruckID;
    ELSIF j.Datum IS NULL THEN
      v_status := 3;
      v_job := j.TBDruckID;
    END IF;
  END IF;
  -- Read first: most calls find the state as it should be, and a read costs far less than an
  -- update statement over the engagement's indexes that then changes nothing.
  IF EXISTS (SELECT 1 FROM Einsatz e
             WHERE e.EinsatzID = p_EinsatzID
               AND e.ReStatus IS NOT DISTINCT FROM v_status AND e.ReTBDruckID IS NOT DISTINCT FROM v_job) THEN
    RETURN;
  END IF;
  UPDATE Einsatz SET ReStatus = v_status, ReTBDruckID = v_job
  WHERE EinsatzID = p_EinsatzID
    AND (ReStatus IS DISTINCT FROM v_status OR ReTBDruckID IS DISTINCT FROM v_job);
END $$;

CREATE FUNCTION trg_tbdruck_restatus() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  IF TG_OP IN ('UPDATE', 'DELETE') AND fnIstRechnungsart(OLD.Art) THEN
    PERFORM fnEinsatzReStatus(OLD.EinsatzID);
  END IF;
  -- an update that stays on the same engagement's invoice jobs was handled above
  IF TG_OP IN ('INSERT', 'UPDATE') AND fnIstRechnungsart(NEW.Art)
     AND (TG_OP = 'INSERT' OR NEW.EinsatzID IS DISTINCT FROM OLD.EinsatzID OR NOT fnIstRechnungsart(OLD.Art)) THEN
    -- A new job that the engagement already names, with the state the job gives it, and that is
    -- the engagement's newest invoice job, leaves nothing to do: the invoice-number routine writes
    -- the state together with the number before it queues the job. One read instead of three.
    IF TG_OP = 'INSERT' AND EXISTS (
         SELECT 1 FROM Einsatz e
         WHERE e.EinsatzID = NEW.EinsatzID AND e.ReTBDruckID = NEW.TBDruckID
           AND e.ReStatus = CASE WHEN fnIstStornierbareRechnungsart(NEW.Art)
                                 THEN CASE WHEN NEW.Datum IS NULL THEN 1 ELSE 2 END
                                 WHEN NEW.Datum IS NULL THEN 3 END
           AND NOT EXISTS (SELECT 1 FROM TBDruck t
                           WHERE t.EinsatzID = NEW.EinsatzID AND fnIstRechnungsart(t.Art)
                             AND t.TBDruckID > NEW.TBDruckID)) THEN
      RETURN NULL;
    END IF;
    PERFORM fnEinsatzReStatus(NEW.EinsatzID);
  END IF;
  RETURN NULL;
END $$;

CREATE TRIGGER trg_tbdruck_restatus
AFTER INSERT OR UPDATE OF EinsatzID, Art, Datum OR DELETE ON TBDruck
FOR EACH ROW EXECUTE FUNCTION trg_tbdruck_restatus();

-- Whether a cancellation invoice has ended the engagement's claim: its newest invoice document (by
-- key) is a cancellation invoice. Printed or not does not matter: the claim ends in the
-- transaction that queues the credit note, and a later invoice or estimate invoice revives it.
-- In PL/pgSQL, which keeps its plan for the session: every queued invoice document asks it, and a
-- SQL function with a sub-select is never inlined but parsed and planned in each transaction anew.
CREATE FUNCTION fnRechnungStorniert(p_EinsatzID integer) RETURNS boolean
LANGUAGE plpgsql STABLE AS $$
BEGIN
  RETURN COALESCE((SELECT fnIstStornorechnungsart(t.Art) FROM TBDruck t
                   WHERE t.EinsatzID = p_EinsatzID AND fnIstRechnungsart(t.Art)
                   ORDER BY t.TBDruckID DESC LIMIT 1), false);
END $$;

-- A queued, deleted or moved invoice document that ends or revives the claim recomputes the
-- engagement's derived row; the row's change notes the engagement for the journal, which reverses
-- or books again film rent, side revenues and items at commit. Documents that leave the claim as
-- it is (nearly all: every invoice of an engagement without credit note) cost two key reads.
CREATE FUNCTION fnEinsatzForderungPruefen(p_EinsatzID integer) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
  IF EXISTS (SELECT 1 FROM EinsatzBerechnet eb
             WHERE eb.EinsatzID = p_EinsatzID AND eb.RechnungStorniert IS DISTINCT FROM fnRechnungStorniert(p_EinsatzID)) THEN
    PERFORM fnEinsatzBerechnen(p_EinsatzID);
  END IF;
END $$;

CREATE FUNCTION trg_tbdruck_forderung() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  IF TG_OP IN ('UPDATE', 'DELETE') AND fnIstRechnungsart(OLD.Art) THEN
    PERFORM fnEinsatzForderungPruefen(OLD.EinsatzID);
  END IF;
  IF TG_OP IN ('INSERT', 'UPDATE') AND fnIstRechnungsart(NEW.Art)
     AND (TG_OP = 'INSERT' OR NEW.EinsatzID IS DISTINCT FROM OLD.EinsatzID OR NEW.Art IS DISTINCT FROM OLD.Art) THEN
    PERFORM fnEinsatzForderungPruefen(NEW.EinsatzID);
  END IF;
  RETURN NULL;
END $$;

CREATE TRIGGER trg_tbdruck_forderung
AFTER INSERT OR UPDATE OF EinsatzID, Art OR DELETE ON TBDruck
FOR EACH ROW EXECUTE FUNCTION trg_tbdruck_forderung();

-- A printed invoice document (invoice, estimate invoice or cancellation invoice with a print date)
-- is what the cinema received: users neither delete it nor change its kind, its document
-- (Dokument, DokumentXML, DokumentPDF, Kompression) or its dates (Datum, DokumentDatum). Its
-- number, document date, engagement and the invoice it cancels are no user's to write at all
-- (0990_grants.sql). The program itself changes a printed job only thus, and those stay open:
--  * its recipient, dispatch kind, text, item, company and the flags Old and Temp, which say how
--    and to whom it goes, not what it says (the print and dispatch write Datum only on unprinted
--    jobs, the document only before the print date is set);
--  * it is turned back into an unprinted job, losing its print date and PDF, by an administrator
--    ("Als Ungedruckt markieren" in the print list) or by the settlement's release for editing,
--    which runs as fnRechnungBearbeitungFreigeben with the installation's rights.
-- Administrators, and the installation's own routines, keep their rights on the table.
CREATE FUNCTION trg_tbdruck_gedruckt() RETURNS trigger
LANGUAGE plpgsql SET search_path = public, dbo, pg_temp AS $$
BEGIN
  IF fnMitRechtenDerInstallation() THEN
    RETURN CASE WHEN TG_OP = 'DELETE' THEN OLD ELSE NEW END;
  END IF;
  IF TG_OP = 'DELETE' THEN
    RAISE EXCEPTION 'Ein gedruckter Rechnungsbeleg (Rechnung, Schätzrechnung oder Stornorechnung) kann nicht '
                    'gelöscht werden. Eine gedruckte Rechnung wird mit einer Stornorechnung aufgehoben.'
      USING ERRCODE = 'check_violation';
  END IF;
  IF (NEW.Art, NEW.Datum, NEW.DokumentDatum, NEW.Kompression)
       IS DISTINCT FROM (OLD.Art, OLD.Datum, OLD.DokumentDatum, OLD.Kompression)
     OR NEW.Dokument IS DISTINCT FROM OLD.Dokument OR NEW.DokumentPDF IS DISTINCT FROM OLD.DokumentPDF
     OR NEW.DokumentXML::text IS DISTINCT FROM OLD.DokumentXML::text THEN
    RAISE EXCEPTION 'Ein gedruckter Rechnungsbeleg bleibt, wie er gedruckt wurde: Art, Dokument und Druckdatum '
                    'lassen sich nicht mehr ändern.'
      USING ERRCODE = 'check_violation';
  END IF;
  RETURN NEW;
END $$;

CREATE TRIGGER trg_tbdruck_gedruckt
BEFORE UPDATE OR DELETE ON TBDruck
FOR EACH ROW
WHEN (OLD.Datum IS NOT NULL AND OLD.Art IN (8, 9, 11))
EXECUTE FUNCTION trg_tbdruck_gedruckt();

-- The settlement's release of a printed invoice for editing (after its warning that a delivered
-- invoice is cancelled instead): the job becomes unprinted again and loses its stored PDF, so that
-- the next print run renders it anew. Only the engagement's current invoice is released, its
-- newest invoice document while it is a printed invoice or estimate invoice; a cancellation
-- invoice and an invoice a later document follows stay as printed. Gives the number of jobs
-- released, 0 when the job is no such invoice (any more).
CREATE FUNCTION fnRechnungBearbeitungFreigeben(aTBDruckID integer) RETURNS integer
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, dbo, pg_temp AS $$
DECLARE
  v_anzahl integer;
BEGIN
  PERFORM fnEinsatzFreigabePruefen(t.EinsatzID) FROM TBDruck t WHERE t.TBDruckID = aTBDruckID;
  UPDATE TBDruck t SET Datum = NULL, DokumentPDF = NULL
  WHERE t.TBDruckID = aTBDruckID AND t.Datum IS NOT NULL AND fnIstStornierbareRechnungsart(t.Art)
    AND NOT EXISTS (SELECT 1 FROM TBDruck s
                    WHERE s.EinsatzID = t.EinsatzID AND fnIstRechnungsart(s.Art) AND s.TBDruckID > t.TBDruckID);
  GET DIAGNOSTICS v_anzahl = ROW_COUNT;
  RETURN v_anzahl;
END $$;

-- The script of a query-engine definition (the script text, whether it runs, the data function)
-- runs with the rights of whoever runs the definition later: administrators, the print pipeline,
-- silent runs. Only administrators (`fnIstAdministrator`) write it; whatever client another user
-- takes, a changed script is refused. Texts are compared exactly, not as citext, for a change of
-- case in a script is a change; no text and an empty one are both "no script". A new definition of
-- another user carries no script, unless it is a copy of a stored one (cloning), which brings
-- nothing an administrator did not write.
CREATE FUNCTION trg_radoquery_skript() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  IF TG_OP = 'UPDATE'
     AND NEW.UseSQLBatch = OLD.UseSQLBatch
     AND COALESCE(NEW.SQLBatch::text, '') = COALESCE(OLD.SQLBatch::text, '')
     AND COALESCE(NEW.DelphiFunctionCreateData::text, '') = COALESCE(OLD.DelphiFunctionCreateData::text, '') THEN
    RETURN NEW;
  END IF;
  IF TG_OP = 'INSERT' AND NEW.UseSQLBatch = 0 AND COALESCE(NEW.SQLBatch::text, '') = ''
     AND COALESCE(NEW.DelphiFunctionCreateData::text, '') = '' THEN
    RETURN NEW;
  END IF;
  IF fnIstAdministrator() THEN
    RETURN NEW;
  END IF;
  IF TG_OP = 'INSERT' AND EXISTS (
       SELECT 1 FROM RADOQuery q
       WHERE q.UseSQLBatch = NEW.UseSQLBatch
         AND COALESCE(q.SQLBatch::text, '') = COALESCE(NEW.SQLBatch::text, '')
         AND COALESCE(q.DelphiFunctionCreateData::text, '') = COALESCE(NEW.DelphiFunctionCreateData::text, '')) THEN
    RETURN NEW;
  END IF;
  RAISE EXCEPTION 'Das Skript einer RADO-Abfrage ändern nur Administratoren.'
    USING ERRCODE = 'insufficient_privilege';
END $$;

CREATE TRIGGER trg_radoquery_skript
BEFORE INSERT OR UPDATE ON RADOQuery
FOR EACH ROW EXECUTE FUNCTION trg_radoquery_skript();
