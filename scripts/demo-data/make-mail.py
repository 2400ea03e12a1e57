#!/usr/bin/env python3
"""Writes the demo mailbox: a few dozen varied messages in a Maildir.

Wanted mail and spam, plain and encoded headers, one large message, and a
few senders from the bundled known-spammer list. Every address is on a
reserved example domain.
"""
import base64
import email.utils
import os
import sys
import time

maildir = sys.argv[1]
for sub in ("new", "cur", "tmp"):
    os.makedirs(os.path.join(maildir, sub), exist_ok=True)

now = time.time()


def b64(charset, text, codec=None):
    data = text.encode(codec or charset)
    return "=?%s?B?%s?=" % (charset, base64.b64encode(data).decode("ascii"))


def q(charset, text):
    out = []
    for byte in text.encode(charset):
        ch = chr(byte)
        if ch == " ":
            out.append("_")
        elif ch.isalnum() and byte < 128:
            out.append(ch)
        else:
            out.append("=%02X" % byte)
    return "=?%s?Q?%s?=" % (charset, "".join(out))


# (from, to, subject, body, extra headers)
MESSAGES = [
    ("Anna Berg <anna.berg@example.org>", "demo@example.net", "Lunch on Friday?",
     "Shall we try the new place on the corner?\n", {}),
    ("spamking@bulkmail.example", "undisclosed-recipients:;", "FREE!!! Claim your prize now",
     "You have been selected. Click here.\n", {}),
    ("\"Bob Chen\" <bob@example.com>", "demo@example.net", "Minutes of the project meeting",
     "Attached are the minutes.\n", {}),
    ("Deals Daily <offers@deals.example>", "demo@example.net", "Cheap meds - 80% off today only",
     "Best prices online.\n", {}),
    ("newsletter@club.example.org", "members@club.example.org", "Club newsletter - December",
     "Winter schedule inside.\n", {}),
    (q("ISO-8859-1", "Jos\u00e9 Mart\u00ednez") + " <jose@example.es>", "demo@example.net",
     q("ISO-8859-1", "Caf\u00e9 this weekend?"), "Let me know.\n", {}),
    ("winner@lottery.example", "demo@example.net", "You have WON $1,000,000",
     "Send your bank details to collect.\n", {}),
    (b64("UTF-8", "Maria Rossi") + " <maria@example.it>", "demo@example.net",
     b64("UTF-8", "Foto delle vacanze \u2600"), "Ecco le foto.\n", {}),
    ("hr@jobs.example", "demo@example.net", "Work from home and earn $5000 a week",
     "No experience needed.\n", {}),
    ("Carol White <carol@example.org>", "demo@example.net", "Re: Book club",
     "I finished the book, finally.\n", {}),
    ("promo@known-spam.example", "demo@example.net", "Limited offer just for you",
     "Do not miss it.\n", {}),
    ("diet@slim.example", "demo@example.net", "Lose 30 pounds in 30 days",
     "Guaranteed results.\n", {}),
    ("\u0418\u0432\u0430\u043d <ivan@example.ru>", "demo@example.net",
     b64("KOI8-R", "\u0421\u043a\u0438\u0434\u043a\u0438 \u0434\u043d\u044f"),
     "Privet.\n", {"_raw_from": b64("KOI8-R", "\u0418\u0432\u0430\u043d") + " <ivan@example.ru>"}),
    ("sales@example.jp", "demo@example.net",
     "=?ISO-2022-JP?B?" + base64.b64encode("\u304a\u77e5\u3089\u305b".encode("iso2022_jp")).decode() + "?=",
     "Japanese notice.\n", {}),
    ("Dave <dave@example.com>", "demo@example.net", "Photos from the trip",
     "The big file with the photos.\n", {"_large": True}),
    ("it-support@example.net", "demo@example.net", "Password expiry notice",
     "Your password expires in 7 days.\n", {}),
    ("security@bank-alert.example", "demo@example.net", "URGENT: verify your account",
     "Your account will be suspended.\n", {}),
    ("Eve Park <eve@example.org>", "demo@example.net", "Birthday party invitation",
     "Saturday at 7.\n", {}),
    ("casino@luckyspin.example", "demo@example.net", "Your free spins are waiting",
     "Play now.\n", {}),
    ("Frank <frank@example.com>", "demo@example.net", "Re: Re: Budget numbers",
     "Updated spreadsheet attached.\n", {}),
    ("noreply@shop.example.com", "demo@example.net", "Your order has shipped",
     "Tracking number 12345.\n", {}),
    ("offers@mortgage.example", "demo@example.net", "Lowest mortgage rates - refinance now",
     "Rates have never been lower.\n", {}),
    ("Grace <grace@example.org>", "demo@example.net", "No date on this one",
     "This message carries no Date header.\n", {"_no_date": True}),
    ("Heidi <heidi@example.org>", "demo@example.net", "Odd date header",
     "The date cannot be read.\n", {"_bad_date": True}),
    ("mailer@bulk.example", "demo@example.net", "Make money fast!!!",
     "Easy money.\n", {}),
    ("Ivan Petrov <ivan.p@example.com>", "demo@example.net", "Conference schedule",
     "See the programme.\n", {}),
    ("deals@watches.example", "demo@example.net", "Replica watches at 90% off",
     "Luxury for less.\n", {}),
    ("Judy <judy@example.org>", "demo@example.net", "Recipe you asked for",
     "Two eggs, flour, sugar.\n", {}),
    ("pharmacy@known-spam.example", "demo@example.net", "Refill your prescription online",
     "No prescription needed.\n", {}),
    ("Karl <karl@example.de>", "demo@example.net", q("ISO-8859-1", "Gr\u00fc\u00dfe aus M\u00fcnchen"),
     "Viele Gr\u00fc\u00dfe.\n", {}),
    ("alerts@calendar.example.com", "demo@example.net", "Reminder: dentist appointment",
     "Tomorrow at 10.\n", {}),
    ("crypto@coins.example", "demo@example.net", "Double your bitcoin in 24 hours",
     "Trust us.\n", {}),
    ("Laura <laura@example.org>", "demo@example.net", "Quick question",
     "Do you have a minute?\n", {}),
    ("prince@inheritance.example", "demo@example.net", "Confidential business proposal",
     "I need your assistance to transfer funds.\n", {}),
]

for n, (sender, to, subject, body, extra) in enumerate(MESSAGES):
    when = now - (len(MESSAGES) - n) * 3600
    headers = [
        "Return-Path: <%s>" % email.utils.parseaddr(sender)[1],
        "Received: from mail.example.net (mail.example.net [192.0.2.1])",
        "\tby pop.example.net with ESMTP id %06d; %s" % (n, email.utils.formatdate(when)),
        "Message-ID: <demo-%03d@example.net>" % n,
    ]
    if extra.get("_bad_date"):
        headers.append("Date: sometime last week")
    elif not extra.get("_no_date"):
        headers.append("Date: " + email.utils.formatdate(when, localtime=True))
    headers.append("From: " + extra.get("_raw_from", sender))
    headers.append("To: " + to)
    headers.append("Subject: " + subject)
    headers.append("MIME-Version: 1.0")
    headers.append("Content-Type: text/plain; charset=utf-8")
    headers.append("Content-Transfer-Encoding: 8bit")
    text = body
    if extra.get("_large"):
        text += ("A long line of holiday photo data that stands in for an attachment. " * 30 + "\n") * 1200
    data = "\r\n".join(headers) + "\r\n\r\n" + text.replace("\n", "\r\n")
    name = "%d.M%dP%d.demo,S=%d:2," % (int(when), n, os.getpid(), len(data.encode("utf-8")))
    with open(os.path.join(maildir, "cur", name), "wb") as f:
        f.write(data.encode("utf-8"))
    os.utime(os.path.join(maildir, "cur", name), (when, when))

print("%d demo messages written to %s" % (len(MESSAGES), maildir))
