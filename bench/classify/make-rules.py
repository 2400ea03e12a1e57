#!/usr/bin/env python3
"""Writes a data folder of rules made from a corpus's own messages.

Usage: make-rules.py MESSAGES_FOLDER DATA_FOLDER

5,000 rules in all: 2,000 subject, 2,000 sender and 1,000 header rules made
from the messages' subjects, senders and header lines, every operator of each
table and the special header rows among them; most rules are question rules
("Del?" "No"), so a message's scans run to the end, and a few delete on rare
patterns. Also a small white list and a 50,000-entry known list, partly the
corpus's own senders. The same corpus always gives the same files.
"""

import email.utils
import os
import random
import sys

SEED = 13
SUBJECT_RULES = 2000
SENDER_RULES = 2000
HEADER_RULES = 1000
KNOWN_ENTRIES = 50000
# Patterns made from a word seen once, one in this many; a tenth of the rules
# with rare patterns delete.
DELETE_ONE_IN = 50


def decode(data):
    # As the program reads header bytes: UTF-8, else windows-1252.
    try:
        return data.decode("utf-8")
    except UnicodeDecodeError:
        return data.decode("cp1252", errors="replace")


def header_lines(path):
    lines = []
    with open(path, "rb") as f:
        for raw in f:
            raw = raw.rstrip(b"\r\n")
            if not raw:
                break
            lines.append(decode(raw))
    return lines


def value(lines, name):
    prefix = name.lower() + ":"
    for i, line in enumerate(lines):
        if line.lower().startswith(prefix):
            parts = [line[len(prefix):]]
            for more in lines[i + 1:]:
                if not more[:1] in (" ", "\t"):
                    break
                parts.append(more)
            return " ".join(p.strip() for p in parts).strip()
    return ""


def clean(text):
    # A cell holds one line; the file's reader turns tabs into line breaks
    # only when a backspace is present, so those two are all that must go.
    return text.replace("\r", " ").replace("\n", " ").replace("\b", " ")


class Corpus:
    def __init__(self, folder):
        self.messages = []
        for name in sorted(n for n in os.listdir(folder) if not n.startswith(".")):
            lines = header_lines(os.path.join(folder, name))
            subject = value(lines, "Subject")
            real, address = email.utils.parseaddr(value(lines, "From"))
            self.messages.append((lines, subject, address, real))
        # How often each word, subject, address and line occurs: a delete
        # rule only takes a pattern found once.
        self.words, self.seen = {}, {}
        for lines, subject, address, real in self.messages:
            for w in subject.split():
                self.words[w] = self.words.get(w, 0) + 1
            for text in [subject, address, real] + lines:
                self.seen[text] = self.seen.get(text, 0) + 1

    def once(self, text):
        return self.seen.get(text, 0) == 1


def table_file(path, cols, rows):
    """rows: lists of cells from column 0; writes the rule-table file."""
    out = ["%d,%d" % (cols, len(rows) + 1)]
    out += ["cw %d,%d" % (c, 80) for c in range(cols)]
    for r, cells in enumerate(rows, start=1):
        for c, text in enumerate(cells):
            if text:
                out.append("%d,%d,%s" % (c, r, clean(text)))
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write("\r\n".join(out) + "\r\n")


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    corpus = Corpus(sys.argv[1])
    home = sys.argv[2]
    os.makedirs(home, exist_ok=True)
    rnd = random.Random(SEED)
    msgs = corpus.messages
    pick = rnd.choice

    def yes_no(p_yes):
        return "Yes" if rnd.random() < p_yes else "No"

    def delete_cell(rare):
        # Rare patterns: a whole subject, line or address, or a word seen once.
        return "Yes" if rare and rnd.randrange(10) == 0 else "No"

    common = [w for w, n in corpus.words.items() if n >= 3]
    rare = [w for w, n in corpus.words.items() if n == 1 and len(w) > 4]

    # Subject rules.
    subject_rows = []
    with_subject = [m for m in msgs if m[1]]
    for _ in range(SUBJECT_RULES):
        kind = rnd.randrange(100)
        case = yes_no(0.25)
        subject = pick(with_subject)[1]
        words = subject.split()
        if kind < 3:
            op = pick(["Is blank", "Is UPPERCASE", "Contains >= 3 spaces"])
            subject_rows.append(["", op, "", "", "No", "0"])
            continue
        if kind < 35:
            op, is_rare = "Contains", False
            if rnd.randrange(DELETE_ONE_IN) == 0:
                pattern, is_rare = pick(rare), True
            else:
                pattern = pick(common)
                if rnd.randrange(4) == 0:
                    pattern = pattern[:max(3, len(pattern) // 2)]
        elif kind < 60:
            op = "Contains (whole word)"
            is_rare = rnd.randrange(DELETE_ONE_IN) == 0
            pattern = pick(rare if is_rare else common)
        elif kind < 75:
            op, pattern, is_rare = "Equals", subject, corpus.once(subject)
        elif kind < 88:
            op, is_rare = "Starts with", False
            pattern = " ".join(words[:rnd.randrange(1, 3)])
        else:
            op, is_rare = "Ends with", False
            pattern = words[-1] if words else ""
        if case == "No" and rnd.randrange(3) == 0:
            pattern = pattern.upper()
        subject_rows.append(["", op, pattern, case, delete_cell(is_rare), "0"])

    # Sender rules.
    sender_rows = []
    addresses = [m[2] for m in msgs if "@" in m[2]]
    names = [m[3] for m in msgs if m[3]]
    for _ in range(SENDER_RULES):
        kind = rnd.randrange(100)
        address = pick(addresses)
        local, _, domain = address.partition("@")
        if kind < 5:
            what = pick(["E-mail address", "Domain name", "Real name"])
            op = pick(["Is blank", "Is UPPERCASE", "All numeric", "50% numeric", "First char numeric"])
            sender_rows.append(["", what, op, "", "No", "0"])
            continue
        if kind < 45:
            what = "E-mail address"
            op = pick(["Equals", "Equals", "Contains", "Starts with", "Ends with", "Contains (whole word)"])
            pattern = {"Equals": address, "Contains": local, "Starts with": local + "@",
                       "Ends with": "@" + domain, "Contains (whole word)": local}[op]
            is_rare = op == "Equals" and corpus.once(address)
        elif kind < 80:
            what = "Domain name"
            labels = domain.split(".")
            short = ".".join(labels[-2:]) if len(labels) > 2 else domain
            op = pick(["Equals", "Ends with", "Ends with", "Contains", "Starts with", "Contains (whole word)"])
            pattern = {"Equals": short, "Ends with": "." + labels[-1] if rnd.randrange(3) == 0 else short,
                       "Contains": labels[0], "Starts with": labels[0],
                       "Contains (whole word)": labels[-2] if len(labels) > 1 else domain}[op]
            is_rare = False
        else:
            what = "Real name"
            name = pick(names)
            op = pick(["Contains", "Contains (whole word)", "Equals", "Starts with", "Ends with"])
            parts = name.split() or [name]
            pattern = {"Contains": parts[0], "Contains (whole word)": parts[-1], "Equals": name,
                       "Starts with": parts[0], "Ends with": parts[-1]}[op]
            is_rare = op == "Equals" and corpus.once(name)
        if rnd.randrange(4) == 0:
            pattern = pattern.upper()
        sender_rows.append(["", what, op, pattern, delete_cell(is_rare), "0"])

    # Header rules.
    header_rows = []
    for _ in range(HEADER_RULES):
        kind = rnd.randrange(100)
        if kind < 2:
            header_rows.append(["", "Sender", "does not match Reply-to", "No", "No", "0"])
            continue
        if kind < 4:
            header_rows.append(["", "Sender", "equals To field", "No", "No", "0"])
            continue
        if kind < 6:
            mailbox_to = value(pick(msgs)[0], "To")
            _, to = email.utils.parseaddr(mailbox_to)
            header_rows.append(["", "To does not contain", (to or "someone@example.org") + " - MailBox #" +
                                str(rnd.choice([1, 1, 2])), "No", "No", "0"])
            continue
        lines = pick(msgs)[0]
        line = pick(lines) if lines else "X-Mailer: none"
        case = yes_no(0.3)
        if kind < 40:
            op = "Contains"
            tokens = [t for t in line.split() if len(t) > 3]
            pattern = pick(tokens) if tokens else line
            is_rare = False
            if rnd.randrange(DELETE_ONE_IN) == 0:
                pattern, is_rare = line.strip(), corpus.once(line)
        elif kind < 55:
            op = "Contains (whole word)"
            tokens = [t.strip("<>();,[]\"'") for t in line.split()]
            tokens = [t for t in tokens if t.isalnum()]
            pattern = pick(tokens) if tokens else "none"
            is_rare = False
        elif kind < 70:
            op, pattern, is_rare = "Equals", line, corpus.once(line)
        elif kind < 88:
            op = "Starts with"
            colon = line.find(":")
            pattern = line[:colon + 1 + rnd.randrange(0, 12)] if colon > 0 else line[:8]
            is_rare = False
        else:
            op = "Ends with"
            pattern = line[-rnd.randrange(4, 16):]
            is_rare = False
        if case == "No" and rnd.randrange(3) == 0:
            pattern = pattern.lower()
        header_rows.append(["", op, pattern, case, delete_cell(is_rare), "0"])

    # A short white list that rarely accepts anything.
    except_rows = [
        ["E-mail address", "Equals", "nobody-at-all@example.invalid", "No", "0", "", "4"],
        ["Domain name", "Equals", "example.invalid", "No", "0", "", "5"],
        ["Real name", "Equals", "No Such Person Anywhere", "No", "0", "", ""],
        ["Subject", "Contains", "[vexilo-bench-whitelisted]", "No", "0", "", "7"],
        ["Any Header", "Starts with", "X-Vexilo-Bench-Friend:", "Yes", "0", "", "8"],
        ["CC:", "Contains", "friends-of-vexilo@example.invalid", "No", "0", "", ""],
        ["Reply-To:", "Equals", "list-owner@example.invalid", "No", "0", "", ""],
    ]

    # Known list: some of the corpus's own senders and domains, the rest made up.
    known = set()
    for address in rnd.sample(addresses, min(len(addresses), 600)):
        domain = address.partition("@")[2]
        # A domain many senders share would put most of the corpus on the list.
        rare_domain = sum(1 for a in addresses if a.endswith("@" + domain)) == 1
        known.add(domain if rare_domain and rnd.randrange(2) else address)
    while len(known) < KNOWN_ENTRIES:
        n = rnd.randrange(10 ** 7)
        known.add("user%d@bulk%d.example" % (n, n % 9973) if n % 2 else "sender%d.example" % n)

    table_file(os.path.join(home, "subj.lst"), 6, subject_rows)
    table_file(os.path.join(home, "from.lst"), 6, sender_rows)
    table_file(os.path.join(home, "header.lst"), 6, header_rows)
    table_file(os.path.join(home, "except.lst"), 7, except_rows)
    with open(os.path.join(home, "known.lst"), "w", encoding="utf-8", newline="") as f:
        f.write("\r\n".join(sorted(known, key=str.upper)) + "\r\n")
    with open(os.path.join(home, "vexilo.ini"), "w", encoding="utf-8", newline="") as f:
        f.write("[Smaller]\r\nQSmaller=1\r\nNum=300\r\nCheck=0\r\n"
                "[Larger]\r\nQLarger=1\r\nNum=500000\r\nCheck=0\r\n"
                "[Known]\r\nQMonitor=1\r\nValid=0\r\n"
                "[Ascii]\r\nQMonitor=1\r\nQuestion=1\r\nRange=1\r\n")
    print("%d messages; %d subject, %d sender, %d header, %d white-list rules; %d known entries" %
          (len(msgs), len(subject_rows), len(sender_rows), len(header_rows), len(except_rows), len(known)))


if __name__ == "__main__":
    main()
