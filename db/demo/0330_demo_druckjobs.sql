-- Print runs by letter and by eTransfer besides the e-mail runs of the other demo jobs: a booking
-- confirmation of the Viennese cinema by letter and one of Hamburg by eTransfer, a fixed-price
-- confirmation of Leipzig by letter.
INSERT INTO TBDruck (EinsatzID, VerrechnungID, TBEmpfaenger, Art, TBVersandart) VALUES
  (5, 0, 0, 0, 0),
  (9, 0, 0, 0, 3),
  (10, 0, 0, 6, 0);
