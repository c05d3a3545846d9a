#!/usr/bin/env python3
"""check_junit.py REPORT.xml SUITE: reads filter-check's JUnit report with a
strict XML parser, as a CI server would, and checks what such readers rely
on: UTF-8 declared and used, the suite named SUITE (a Japanese name) intact,
each suite's counts matching its cases, and a time on every case."""
import sys
import xml.etree.ElementTree as ET

path, suite_name = sys.argv[1], sys.argv[2]
raw = open(path, 'rb').read()
problems = []
if not raw.startswith(b'<?xml version="1.0" encoding="UTF-8"?>'):
    problems.append('not declared as UTF-8: %r' % raw[:60])
try:
    raw.decode('utf-8')
except UnicodeDecodeError as e:
    problems.append('not UTF-8: %s' % e)
root = ET.fromstring(raw)   # raises on anything that is not well-formed
if root.tag != 'testsuites':
    problems.append('root is %s' % root.tag)
names = []
for suite in root.iter('testsuite'):
    names.append(suite.get('name'))
    cases = suite.findall('testcase')
    failures = sum(1 for c in cases if c.find('failure') is not None)
    skipped = sum(1 for c in cases if c.find('skipped') is not None)
    for attribute, count in (('tests', len(cases)), ('failures', failures), ('skipped', skipped)):
        if suite.get(attribute) != str(count):
            problems.append('%s: %s="%s", but %d' % (suite.get('name'), attribute,
                                                     suite.get(attribute), count))
    for c in cases:
        try:
            if float(c.get('time')) < 0:
                raise ValueError
        except (TypeError, ValueError):
            problems.append('%s / %s: time %r' % (suite.get('name'), c.get('name'), c.get('time')))
if suite_name not in names:
    problems.append('no suite named %s among %s' % (suite_name, names))
for p in problems:
    print(p)
print('%s: %d suites, %s' % (path, len(names), 'problems above' if problems else 'reads as it should'))
sys.exit(1 if problems else 0)
