#!/usr/bin/env python3
"""The tests a ctest run did not run, from its --output-junit file: one line
each with the test's own reason (its "SKIP: ..." line, or what GTEST_SKIP
said). Exits 1 when there is any, 0 when every test ran.

usage: skipped_tests.py JUNIT.xml
"""
import sys
import xml.etree.ElementTree as ET


def reason(case):
    out = (case.findtext('system-out') or '').splitlines()
    said = [line[len('SKIP: '):] for line in out if line.startswith('SKIP: ')]
    # gtest: "FILE:LINE: Skipped", then the message.
    said += [out[i + 1] for i, line in enumerate(out[:-1]) if line.endswith(': Skipped')]
    if said:
        return '; '.join(said)
    skipped = case.find('skipped')
    return '%s (it printed no reason)' % (skipped.get('message') if skipped is not None else case.get('status'))


def main():
    cases = ET.parse(sys.argv[1]).getroot().iter('testcase')
    missed = [c for c in cases if c.get('status') in ('notrun', 'disabled')]
    for case in missed:
        print('not run: %s: %s' % (case.get('name'), reason(case)))
    sys.exit(1 if missed else 0)


main()
