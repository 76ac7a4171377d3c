# attributes and Tie::Hash::MatchGroups: the build tree's Perl modules in use.
set -eu
PERL_LIB=$BUILD/perl-lib
perl -I"$PERL_LIB" - > "$OUT/perl-attributes.txt" 2>&1 <<'PERL'
use strict;
use warnings;
use attributes qw(get reftype);

package Audit {
    our @log;
    sub MODIFY_CODE_ATTRIBUTES {
        my ($pkg, $ref, @attrs) = @_;
        push @log, @attrs;
        return grep { !/^Logged/ } @attrs;
    }
}
package Audit;
sub total : lvalue method Logged(daily) { my $x }
package main;

print "attributes loaded from $INC{'attributes.pm'}\n";
print "get(\\&Audit::total): ", join(' ', get(\&Audit::total)), "\n";
print "handled by Audit: @Audit::log\n";
print "reftype of a blessed array: ", reftype(bless [], 'Some::Class'), "\n";
eval q{ sub oops : Bent { 1 } 1 } or print "unknown attribute: $@";
PERL
echo "attributes: built-in and handled sub attributes ($OUT/perl-attributes.txt):"
sed 's/^/    /' "$OUT/perl-attributes.txt"

perl -I"$PERL_LIB" - > "$OUT/perl-matchgroups.txt" 2>&1 <<'PERL'
use strict;
use warnings;
use Tie::Hash::MatchGroups;

tie my %group, 'Tie::Hash::MatchGroups';
tie my %every, 'Tie::Hash::MatchGroups', all => 1;
for my $stamp ('2024-05-17', '2024-05') {
    $stamp =~ /(?<year>\d+)-(?<month>\d+)(?:-(?<day>\d+))?/ or next;
    print "$stamp: ", join(', ', map { "$_=$group{$_}" } sort keys %group),
          "; every name: ", join(', ', sort keys %every), "\n";
}
eval { $group{year} = 1 } or print "storing: $@";
PERL
echo "Tie::Hash::MatchGroups: named groups of the current match ($OUT/perl-matchgroups.txt):"
sed 's/^/    /' "$OUT/perl-matchgroups.txt"
