"""Lays out what a machine set up by ./kit demo alone holds, so that the story
can run on nothing else: a PATH folder with the programs of the demo's
packages, of what they depend on and of Debian's essential packages, and a
host and an arm build folder with only the products of their zm740-demo
target (the chip images' .hex, .bin and .map beside each ELF, as its link
writes them).
usage: demo_only.py NINJA HOST_BUILD ARM_BUILD OUT PACKAGE...
makes OUT/path, OUT/host/bin and OUT/arm/bin."""
import os
import re
import subprocess
import sys

PROGRAM_DIRS = ('/bin/', '/sbin/', '/usr/bin/', '/usr/sbin/')


def installed_packages():
    """Every installed package: its dependencies' names (each alternative that
    is installed) and whether it is essential; virtual names map to providers."""
    fields = '${Package}\t${Status}\t${Essential}\t${Pre-Depends}, ${Depends}\t${Provides}\n'
    listing = subprocess.run(['dpkg-query', '-W', '-f=' + fields], check=True, capture_output=True,
                             text=True).stdout
    packages, providers = {}, {}
    for line in listing.splitlines():
        name, status, essential, depends, provides = line.split('\t')
        if not status.endswith(' installed'):
            continue
        alternatives = [re.findall(r'([a-z0-9][a-z0-9+.-]*)(?::[a-z0-9]+)?\s*(?:\([^)]*\))?', group)
                        for group in depends.split(',') if group.strip()]
        packages[name] = (essential == 'yes', alternatives)
        for virtual in re.findall(r'([a-z0-9][a-z0-9+.-]*)', re.sub(r'\([^)]*\)', '', provides)):
            providers.setdefault(virtual, []).append(name)
    return packages, providers


def closure(roots, packages, providers):
    """The roots and all they depend on, as dpkg has them installed."""
    seen, todo = set(), list(roots)
    while todo:
        name = todo.pop()
        if name in seen:
            continue
        seen.add(name)
        for group in packages[name][1]:
            todo.extend(p for alternative in group for p in [alternative] + providers.get(alternative, [])
                        if p in packages)
    return seen


def link_programs(names, into):
    os.makedirs(into)
    for name in sorted(names):
        files = subprocess.run(['dpkg-query', '-L', name], check=True, capture_output=True,
                               text=True).stdout.split('\n')
        for path in files:
            if path.startswith(PROGRAM_DIRS) and os.path.isfile(path) and os.access(path, os.X_OK):
                link = os.path.join(into, os.path.basename(path))
                if not os.path.lexists(link):
                    os.symlink(path, link)


def target_products(ninja, build, target):
    """The files a phony target stands for: its inputs, through phony edges."""
    products, todo = [], [target]
    while todo:
        query = subprocess.run([ninja, '-C', build, '-t', 'query', todo.pop()], check=True, capture_output=True,
                               text=True).stdout.splitlines()
        phony = any(line.strip() == 'input: phony' for line in query)
        inputs = query[query.index('  input: phony') + 1:query.index('  outputs:')] if phony else []
        if not phony:
            products.append(query[0].rstrip(':'))
        todo.extend(line.strip().lstrip('|').strip() for line in inputs)
    return products


def link_products(ninja, build, into):
    os.makedirs(os.path.join(into, 'bin'))
    for product in target_products(ninja, build, 'zm740-demo'):
        stem, extension = os.path.splitext(product)
        for path in [product] + ([stem + e for e in ('.hex', '.bin', '.map')] if extension == '.elf' else []):
            os.symlink(os.path.join(build, path), os.path.join(into, path))


def main():
    ninja, host, arm, out, demo_packages = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5:]
    packages, providers = installed_packages()
    absent = [p for p in demo_packages if p not in packages]
    if absent:
        sys.exit('demo packages not installed (./kit setup): ' + ' '.join(absent))
    essential = [name for name, (is_essential, _) in packages.items() if is_essential]
    link_programs(closure(demo_packages + essential, packages, providers), os.path.join(out, 'path'))
    link_products(ninja, host, os.path.join(out, 'host'))
    link_products(ninja, arm, os.path.join(out, 'arm'))


main()
