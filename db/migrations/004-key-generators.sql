-- Kelmora database, 004: the keys of new rows. Each table's generator hands out every key once, so a key
-- freed by a deletion never comes back to name another row; each is set past the highest key its table
-- holds. Running it again changes nothing but to move a generator that fell behind its table forward (a
-- generator is only ever moved forward). On a database made by an earlier version kelmora-admin upgrade
-- runs it before anything else, safe while workstations work: workstations of the older program keep
-- taking "highest + 1", and a key they take twice is replaced by a fresh one when the row is saved.

SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
    IF (NOT EXISTS(SELECT 1 FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = 'GEN_EVID_VREMENA')) THEN
        EXECUTE STATEMENT 'CREATE SEQUENCE GEN_EVID_VREMENA';
    IF (NOT EXISTS(SELECT 1 FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = 'GEN_EVID_OPERACIJA')) THEN
        EXECUTE STATEMENT 'CREATE SEQUENCE GEN_EVID_OPERACIJA';
    IF (NOT EXISTS(SELECT 1 FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = 'GEN_OPERACIJE')) THEN
        EXECUTE STATEMENT 'CREATE SEQUENCE GEN_OPERACIJE';
    IF (NOT EXISTS(SELECT 1 FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = 'GEN_ZAPOSLENI')) THEN
        EXECUTE STATEMENT 'CREATE SEQUENCE GEN_ZAPOSLENI';
END^

COMMIT^

-- Each generator moves forward by the distance to its table's highest key, when it is behind; a workstation
-- taking a key meanwhile only makes the step land further on.
EXECUTE BLOCK AS
    DECLARE HIGHEST BIGINT;
    DECLARE CURRENT_KEY BIGINT;
BEGIN
    SELECT COALESCE(MAX(EVID), 0) FROM EVID_VREMENA INTO :HIGHEST;
    CURRENT_KEY = GEN_ID(GEN_EVID_VREMENA, 0);
    IF (CURRENT_KEY < HIGHEST) THEN
        CURRENT_KEY = GEN_ID(GEN_EVID_VREMENA, HIGHEST - CURRENT_KEY);

    SELECT COALESCE(MAX(EOID), 0) FROM EVID_OPERACIJA INTO :HIGHEST;
    CURRENT_KEY = GEN_ID(GEN_EVID_OPERACIJA, 0);
    IF (CURRENT_KEY < HIGHEST) THEN
        CURRENT_KEY = GEN_ID(GEN_EVID_OPERACIJA, HIGHEST - CURRENT_KEY);

    SELECT COALESCE(MAX(OPID), 0) FROM OPERACIJE INTO :HIGHEST;
    CURRENT_KEY = GEN_ID(GEN_OPERACIJE, 0);
    IF (CURRENT_KEY < HIGHEST) THEN
        CURRENT_KEY = GEN_ID(GEN_OPERACIJE, HIGHEST - CURRENT_KEY);

    SELECT COALESCE(MAX(ZAPID), 0) FROM ZAPOSLENI INTO :HIGHEST;
    CURRENT_KEY = GEN_ID(GEN_ZAPOSLENI, 0);
    IF (CURRENT_KEY < HIGHEST) THEN
        CURRENT_KEY = GEN_ID(GEN_ZAPOSLENI, HIGHEST - CURRENT_KEY);
END^

COMMIT^

SET TERM ; ^
