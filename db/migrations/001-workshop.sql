-- Kelmora database, 001: the workshop's four tables, their indexes and the references between them.
-- Dialect 3, UTF8. Hour columns are double precision so that regular + overtime + additional hours add up
-- exactly to the norm hours the program computed; money and quantities are exact NUMERIC values.
--
-- A database is made by the numbered scripts of db/migrations/, run in the order of their numbers, and
-- keeps one row per script it holds in KELMORA_VERZIJA (kelmora-admin init and upgrade; see
-- docs/migrations.md). A later script may alter what an earlier one made; none defines it again.
-- Every database made by an earlier version, which kept no versions, holds these tables: the setup tool
-- records this script for it without running it, and adds the references at the end (only once no row
-- points at nothing) where such a database lacks them.

CREATE TABLE ZAPOSLENI (
    ZAPID            SMALLINT NOT NULL,
    NAZIV            VARCHAR(50),
    USERNAME         VARCHAR(20),
    USERPASS         VARCHAR(128),
    P1               SMALLINT,
    P2               SMALLINT,
    P3               SMALLINT,
    VREDNOST_SATA    NUMERIC(18, 2),
    VRDNOST_SATA_GOD NUMERIC(18, 2),
    VRDNOST_SATA_BOL NUMERIC(18, 2),
    VRDNOST_SATA_ODS NUMERIC(18, 2),
    VRDNOST_SATA_OT  NUMERIC(18, 2),
    VRDNOST_SATA_PR  NUMERIC(18, 2),
    FIKSNI_DEO       NUMERIC(18, 2),
    KOMENTAR         VARCHAR(200),
    CONSTRAINT PK_ZAPOSLENI PRIMARY KEY (ZAPID),
    CONSTRAINT UQ_ZAPOSLENI_USERNAME UNIQUE (USERNAME)
);

CREATE TABLE EVID_VREMENA (
    EVID              INTEGER NOT NULL,
    ZAPID             SMALLINT,
    VREME             TIMESTAMP,
    RADIO_SATI        SMALLINT,
    RADIO_MINUTA      SMALLINT,
    REDOVNI_SATI      DOUBLE PRECISION,
    PREKOVREMENI_SATI DOUBLE PRECISION,
    DODATNI_SATI      DOUBLE PRECISION,
    SATI_GOD          DOUBLE PRECISION,
    SATI_BOL          DOUBLE PRECISION,
    SATI_ODS          DOUBLE PRECISION,
    ZARADJENI_SATI    DOUBLE PRECISION,
    SATI_PR           DOUBLE PRECISION,
    FIKSNI_DEO        NUMERIC(18, 2),
    CONSTRAINT PK_EVID_VREMENA PRIMARY KEY (EVID)
);

CREATE INDEX IX_EVID_VREMENA_VREME ON EVID_VREMENA (VREME);
CREATE INDEX IX_EVID_VREMENA_ZAPID ON EVID_VREMENA (ZAPID);

CREATE TABLE EVID_OPERACIJA (
    EOID           INTEGER NOT NULL,
    OPID           INTEGER,
    KOLICINA       NUMERIC(18, 3),
    NORMA          NUMERIC(18, 2),
    ZARADJENO_SATI DOUBLE PRECISION,
    DODATNI_SATI   DOUBLE PRECISION,
    EVID           INTEGER,
    NAPOMENA       VARCHAR(50),
    CONSTRAINT PK_EVID_OPERACIJA PRIMARY KEY (EOID)
);

CREATE INDEX IX_EVID_OPERACIJA_EVID ON EVID_OPERACIJA (EVID);
CREATE INDEX IX_EVID_OPERACIJA_OPID ON EVID_OPERACIJA (OPID);

CREATE TABLE OPERACIJE (
    OPID  INTEGER NOT NULL,
    NAZIV VARCHAR(50),
    NORMA NUMERIC(18, 2),
    CONSTRAINT PK_OPERACIJE PRIMARY KEY (OPID)
);

-- Rows that belong together: no workstation can leave an operation without its day or catalogue entry,
-- or a day without its employee.
ALTER TABLE EVID_VREMENA ADD CONSTRAINT FK_EVID_VREMENA_ZAPOSLENI FOREIGN KEY (ZAPID) REFERENCES ZAPOSLENI (ZAPID);
ALTER TABLE EVID_OPERACIJA ADD CONSTRAINT FK_EVID_OPERACIJA_EVID_VREMENA FOREIGN KEY (EVID) REFERENCES EVID_VREMENA (EVID);
ALTER TABLE EVID_OPERACIJA ADD CONSTRAINT FK_EVID_OPERACIJA_OPERACIJE FOREIGN KEY (OPID) REFERENCES OPERACIJE (OPID);
-- A foreign key lets an empty reference through: an operation always names its day and its operation.
ALTER TABLE EVID_OPERACIJA ALTER EVID SET NOT NULL;
ALTER TABLE EVID_OPERACIJA ALTER OPID SET NOT NULL;
