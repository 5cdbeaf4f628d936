-- Kelmora database, 003: failed logins, every wrong password or unknown login name tried at a workstation,
-- for the supervisor. Rows are added only through the procedure NEUSPELA_PRIJAVA, which takes the time, the
-- client address and the account from the server; the workstations' account may run it and read the table,
-- never write or change the table itself.
--
-- Like 002 it may run on a database that holds all or part of it already (made by an earlier version):
-- objects are made only where missing, the procedure is created or altered, rights given again change
-- nothing.

SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
    IF (NOT EXISTS(SELECT 1 FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = 'GEN_NEUSPELE_PRIJAVE')) THEN
        EXECUTE STATEMENT 'CREATE SEQUENCE GEN_NEUSPELE_PRIJAVE';
    IF (NOT EXISTS(SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'NEUSPELE_PRIJAVE')) THEN
        EXECUTE STATEMENT 'CREATE TABLE NEUSPELE_PRIJAVE (
            NPID           BIGINT NOT NULL,
            VREME          TIMESTAMP NOT NULL,
            KORISNICKO_IME VARCHAR(50),
            RACUNAR        VARCHAR(255),
            RADNA_STANICA  VARCHAR(255),
            DB_KORISNIK    VARCHAR(63),
            CONSTRAINT PK_NEUSPELE_PRIJAVE PRIMARY KEY (NPID))';
END^

COMMIT^

EXECUTE BLOCK AS
BEGIN
    IF (NOT EXISTS(SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IX_NEUSPELE_PRIJAVE_VREME')) THEN
        EXECUTE STATEMENT 'CREATE INDEX IX_NEUSPELE_PRIJAVE_VREME ON NEUSPELE_PRIJAVE (VREME)';
END^

COMMIT^

-- One failed login: the name as typed (at most 50 characters) and the computer's name as the program
-- knows it; the rest comes from the server.
CREATE OR ALTER PROCEDURE NEUSPELA_PRIJAVA (
    KORISNICKO_IME VARCHAR(50),
    RACUNAR        VARCHAR(255))
AS
BEGIN
    INSERT INTO NEUSPELE_PRIJAVE (NPID, VREME, KORISNICKO_IME, RACUNAR, RADNA_STANICA, DB_KORISNIK)
    VALUES (NEXT VALUE FOR GEN_NEUSPELE_PRIJAVE, CURRENT_TIMESTAMP, :KORISNICKO_IME, :RACUNAR,
        RDB$GET_CONTEXT('SYSTEM', 'CLIENT_ADDRESS'), CURRENT_USER);
END^

SET TERM ; ^

COMMIT;

-- Granting again what is already granted changes nothing.
GRANT INSERT ON NEUSPELE_PRIJAVE TO PROCEDURE NEUSPELA_PRIJAVA;
GRANT USAGE ON SEQUENCE GEN_NEUSPELE_PRIJAVE TO PROCEDURE NEUSPELA_PRIJAVA;
