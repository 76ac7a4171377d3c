# _tie_it: the mode follows the glob's name; a second call replaces the tie.
use strict;
use warnings;
use B;
use Test::More;
use Tie::Hash::MatchGroups;

no strict 'refs';

sub tie_magic_count {
    my ($hash) = @_;
    return scalar grep { $_->TYPE eq 'P' } B::svref_2object($hash)->MAGIC;
}

# Globs named "-" and "+" outside main, which holds the interpreter's own.
my ($minus, $plus) = (\*{'Probe::-'}, \*{'Probe::+'});
Tie::Hash::MatchGroups::_tie_it(*$minus);
Tie::Hash::MatchGroups::_tie_it(*$plus);
my ($all, $one) = (\%{'Probe::-'}, \%{'Probe::+'});

is(ref tied(%$all), 'Tie::Hash::MatchGroups', 'blessed into the package');
is(${ tied %$all }, 512, '"-": all values per name');
is(${ tied %$one }, 256, '"+": one value per name');

ok('a1b' =~ /(?<l>[a-z])(?<d>\d)(?<l>[a-z])(?<x>x)?/, 'matched');
is_deeply($all->{l}, ['a', 'b'], '"-" hash gives every value');
is($one->{l}, 'a', '"+" hash gives the first');
is_deeply([sort keys %$one], [qw(d l)], '"+" keys: the groups that took part');
is_deeply([sort keys %$all], [qw(d l x)], '"-" keys: every name');

my $before = tied %$one;
Tie::Hash::MatchGroups::_tie_it(*$plus);
is(tie_magic_count($one), 1, 'twice on the same glob: still one tie');
isnt(tied(%$one), $before, 'the new object replaced the old');
is($one->{d}, '1', 'and works');

Tie::Hash::MatchGroups::_tie_it(\*Probe::groups);
is(${ tied %Probe::groups }, 256, 'a reference to a glob; other names: one value');
my $copy = *Probe::copied;
Tie::Hash::MatchGroups::_tie_it($copy);
ok(tied %Probe::copied, 'a glob copied into a scalar');

tie my %other, 'Tie::Hash::MatchGroups';
*Probe::retied = \%other;
Tie::Hash::MatchGroups::_tie_it(*Probe::retied);
is(tie_magic_count(\%other), 1, 'a hash tied by TIEHASH is re-tied, not tied twice');
%Probe::plain = (kept => 1);
Tie::Hash::MatchGroups::_tie_it(*Probe::plain);
is($Probe::plain{l}, 'a', 'an untied hash with data becomes the match');

for my $bad ('Probe::groups', \my %h, 42, undef) {
    like(eval { Tie::Hash::MatchGroups::_tie_it($bad); 1 } // $@,
         qr/^Tie::Hash::MatchGroups::_tie_it: the argument is not a glob at /,
         'not a glob: ' . (defined $bad ? ref $bad || $bad : 'undef'));
}

is_deeply([grep { m{^Tie/Hash/} } sort keys %INC], ['Tie/Hash/MatchGroups.pm'],
          'no other tied-hash module was loaded');
done_testing;
