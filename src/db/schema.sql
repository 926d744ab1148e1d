-- The Vespermallow database: SQL dialect 1, no default character set (texts are CP949 bytes and
-- widths are in bytes). The setup tool creates the file and runs these statements in order.

CREATE TABLE VESPERMALLOW (
  OID VARCHAR(20),
  INOUT VARCHAR(4),
  STATE VARCHAR(20),
  TELNO VARCHAR(20),
  STIME VARCHAR(20),
  ETIME VARCHAR(20),
  TIMES VARCHAR(20),
  RECFILE VARCHAR(40),
  RECFILESIZE INTEGER,
  NAME VARCHAR(40),
  OFFICE VARCHAR(80),
  GROUP1 VARCHAR(40),
  BIGO1 VARCHAR(80),
  BIGO2 VARCHAR(80),
  BIGO3 VARCHAR(80),
  MEMO1 BLOB SUB_TYPE 1 SEGMENT SIZE 80,
  MEMO2 BLOB SUB_TYPE 1 SEGMENT SIZE 80
);

CREATE TABLE MEMBER (
  OID VARCHAR(20),
  NAME VARCHAR(40),
  OFFICE VARCHAR(80),
  BRANCH VARCHAR(40),
  DUTY VARCHAR(20),
  GROUP1 VARCHAR(40),
  TELNO VARCHAR(20),
  ZIPCODE VARCHAR(6),
  ADDR VARCHAR(120),
  BIGO1 VARCHAR(80),
  BIGO2 VARCHAR(80),
  BIGO3 VARCHAR(80),
  MEMO1 BLOB SUB_TYPE 1 SEGMENT SIZE 80
);

-- OFFICEID and USERID are carried by the program's statements and always NULL.
CREATE TABLE ITEMS (
  OID VARCHAR(20),
  OFFICEID INTEGER,
  USERID INTEGER,
  ITEMOID INTEGER,
  DOC VARCHAR(40),
  SORTNO INTEGER
);

CREATE TABLE FTITLE (
  FTITLE1 VARCHAR(42),
  FTITLE2 VARCHAR(42),
  FTITLE3 VARCHAR(42),
  FTITLE4 VARCHAR(42),
  FTITLE5 VARCHAR(42),
  FTITLE6 VARCHAR(42),
  FTITLE7 VARCHAR(42),
  FTITLE8 VARCHAR(42),
  FTITLE9 VARCHAR(42),
  FTITLE10 VARCHAR(42)
);

-- The sequence part of every row identifier, drawn by all desks and processes alike. Databases
-- made before it existed get it when a program first connects (schema_upgrade.cpp).
CREATE GENERATOR GEN_RECORD_ID;

-- One row a day for the automatic backup: the program that claims the day makes it, so several
-- recorders on one database make one backup between them. Times are the claimant's clock.
-- Databases made before it existed get it when a program first connects (schema_upgrade.cpp).
CREATE TABLE BACKUP_DAY (
  BACKUP_DATE VARCHAR(10) NOT NULL PRIMARY KEY,
  MADE_BY VARCHAR(80),
  STARTED VARCHAR(20),
  FINISHED VARCHAR(20)
);

-- Missed calls a user marked as returned (db/missed_calls.h); the call rows themselves stay as
-- they are. Databases made before it existed get it when a program first connects.
CREATE TABLE MISSED_CALL_MARK (
  CALL_OID VARCHAR(20) NOT NULL PRIMARY KEY,
  MARKED_AT VARCHAR(20)
);

-- Identifiers are not unique by constraint: rows from older versions may share one.
CREATE INDEX VESPERMALLOW_OID ON VESPERMALLOW (OID);
-- The recent call list reads the newest rows first (ORDER BY OID DESC).
CREATE DESCENDING INDEX VESPERMALLOW_OID_DESC ON VESPERMALLOW (OID);
CREATE INDEX VESPERMALLOW_STIME ON VESPERMALLOW (STIME);
CREATE DESCENDING INDEX VESPERMALLOW_STIME_DESC ON VESPERMALLOW (STIME);
CREATE INDEX VESPERMALLOW_RECFILE ON VESPERMALLOW (RECFILE);
CREATE INDEX VESPERMALLOW_NAME ON VESPERMALLOW (NAME);
-- Missed calls are found by their state. The indexes on the digits of TELNO (MEMBER and
-- VESPERMALLOW) are added at the first connection from the one expression a lookup must repeat
-- (db/telno_digits.h).
CREATE INDEX VESPERMALLOW_STATE ON VESPERMALLOW (STATE);
CREATE INDEX MEMBER_OID ON MEMBER (OID);
CREATE INDEX MEMBER_NAME ON MEMBER (NAME);
CREATE INDEX ITEMS_OID ON ITEMS (OID, ITEMOID);
CREATE INDEX ITEMS_KIND ON ITEMS (ITEMOID, SORTNO);

INSERT INTO FTITLE (FTITLE1, FTITLE2, FTITLE3, FTITLE4, FTITLE5, FTITLE6, FTITLE7, FTITLE8, FTITLE9, FTITLE10)
  VALUES ('', '', '', '', '', '', '', '', '', '');
