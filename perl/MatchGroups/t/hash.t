# The tied hash over real matches.  Expected values are read off the
# patterns and strings themselves.
use strict;
use warnings;
use Test::More;
use Tie::Hash::MatchGroups;

tie my %one, 'Tie::Hash::MatchGroups';
tie my %all, 'Tie::Hash::MatchGroups', all => 1;

sub readonly_re { qr/^Modification of a read-only value attempted at / }
sub usage_re { my ($name, $params) = @_; qr/^Usage: Tie::Hash::MatchGroups::$name\(\Q$params\E\) at / }

# Before any successful match in this scope.
subtest 'no match yet' => sub {
    is($one{name}, undef, 'FETCH: undefined');
    ok(!exists $one{name}, 'EXISTS: false');
    is_deeply([keys %one], [], 'no keys');
    is(scalar(%all), undef, 'SCALAR: undefined');
    is(Tie::Hash::MatchGroups::FIRSTKEY(tied %one), undef, 'FIRSTKEY: undefined');
    like(eval { $one{name} = 1; 1 } // $@, readonly_re(), 'STORE dies');
    like(eval { delete $one{name}; 1 } // $@, readonly_re(), 'DELETE dies');
    like(eval { %one = (); 1 } // $@, readonly_re(), 'CLEAR dies');
};

subtest 'one value per name' => sub {
    ok('2024-05-17' =~ /(?<year>\d{4})-(?<month>\d\d)(?:-(?<day>\d\d))?(?:T(?<hour>\d\d))?/, 'matched');
    is($one{year}, '2024', 'year');
    is($one{month}, '05', 'month');
    is($one{day}, '17', 'day');
    is($one{hour}, undef, 'a group that took no part');
    ok(!exists $one{hour}, 'and does not exist');
    ok(!exists $one{minute}, 'nor does a name the pattern lacks');
    ok(exists $one{day}, 'a group that took part exists');
    is_deeply([sort keys %one], [qw(day month year)], 'keys: the groups that took part');
    is(scalar(%one), 3, 'scalar: their number');
    my %pairs;
    while (my ($k, $v) = each %one) { $pairs{$k} = $v }
    is_deeply(\%pairs, {year => '2024', month => '05', day => '17'}, 'each');
};

subtest 'all values per name' => sub {
    ok('k=v; x' =~ /(?<word>\w)=(?<word>\w)(?<semi>;)?\s*(?<word>\d)?(?<tail>\w)?/, 'matched');
    is_deeply($all{word}, ['k', 'v', undef], 'every group of the name, in order');
    is_deeply($all{tail}, ['x'], 'a single group');
    is_deeply([sort keys %all], [qw(semi tail word)], 'keys: every name');
    is(scalar(%all), 3, 'scalar: every name');
    ok(exists $all{word}, 'exists');
    is($one{word}, 'k', 'one mode: the leftmost that took part');

    ok('ab' =~ /(?:(?<pick>x)|(?<pick>a))(?<rest>b)(?<none>z)?/, 'matched');
    is($one{pick}, 'a', 'leftmost group that took part, not the leftmost group');
    is_deeply($all{pick}, [undef, 'a'], 'all mode shows both');
    is_deeply($all{none}, [undef], 'a name none of whose groups took part');
    is_deeply([sort keys %one], [qw(pick rest)], 'one mode: that name is absent');
};

subtest 'the current match' => sub {
    ok('first' =~ /(?<w>\w+)/, 'matched');
    is($one{w}, 'first', 'first match');
    ok('second' !~ /(?<w>\d+)/, 'a failed match');
    is($one{w}, 'first', 'leaves the previous one');
    sub inner { 'inner' =~ /(?<w>\w+)/; return $one{w} }
    is(inner(), 'inner', 'a called sub sees its own match');
    is($one{w}, 'first', 'and the caller its own afterwards');
    ok('plain' =~ /(\w+)/, 'a match without named groups');
    is($one{w}, undef, 'no name');
    is_deeply([keys %all], [], 'no keys');
    ok("caf\x{e9} \x{263a}" =~ /(?<mot>\w+) (?<sym>\S)/, 'a match over wide characters');
    is($one{mot}, "caf\x{e9}", 'value');
    is($one{sym}, "\x{263a}", 'wide value');
};

subtest 'modifying with a match' => sub {
    ok('abc' =~ /(?<x>b)/, 'matched');
    like(eval { $one{x} = 1; 1 } // $@, readonly_re(), 'STORE: read-only');
    like(eval { delete $all{x}; 1 } // $@, readonly_re(), 'DELETE: read-only');
    like(eval { %one = (); 1 } // $@, readonly_re(), 'CLEAR: read-only');
    is($one{x}, 'b', 'the match is intact');
};

subtest 'the functions called directly' => sub {
    ok('xy' =~ /(?<x>x)(?<y>y)/, 'matched');
    my $obj = tied %one;
    is(Tie::Hash::MatchGroups::FETCH($obj, 'y'), 'y', 'FETCH');
    ok(Tie::Hash::MatchGroups::EXISTS($obj, 'x'), 'EXISTS');
    is(Tie::Hash::MatchGroups::SCALAR($obj), 2, 'SCALAR');
    my @keys = Tie::Hash::MatchGroups::FIRSTKEY($obj);
    while (defined $keys[-1]) { push @keys, Tie::Hash::MatchGroups::NEXTKEY($obj, $keys[-1]) }
    is_deeply([sort grep defined, @keys], [qw(x y)], 'FIRSTKEY and NEXTKEY, ending with undef');
    is(Tie::Hash::MatchGroups::FETCH('not a reference', 'x'), undef, 'object not a reference: undefined');
    like(eval { Tie::Hash::MatchGroups::STORE('not a reference', 'x', 1); 1 } // $@, readonly_re(),
         'object not a reference: STORE dies');
};

subtest 'usage errors' => sub {
    my $obj = tied %one;
    my @cases = (
        [FETCH => '$key', $obj, 'a', 'b'],
        [FETCH => '$key', $obj],
        [EXISTS => '$key', $obj],
        [DELETE => '$key', $obj],
        [STORE => '$key, $value', $obj, 'k'],
        [NEXTKEY => '$lastkey', $obj],
        [FIRSTKEY => '', $obj, 'x'],
        [SCALAR => '', $obj, 'x'],
        [CLEAR => '', $obj, 'x'],
        [TIEHASH => 'package, ...'],
        [_tie_it => 'sv'],
    );
    for my $case (@cases) {
        my ($name, $params, @args) = @$case;
        my $fn = \&{"Tie::Hash::MatchGroups::$name"};
        like(eval { $fn->(@args); 1 } // $@, usage_re($name, $params), "$name with " . @args . ' arguments');
    }
    like(eval { Tie::Hash::MatchGroups::FETCH(); 1 } // $@, usage_re('FETCH', '$key'),
         'the count is checked before the match: no match needed');
};

subtest 'TIEHASH and flags' => sub {
    my $mode = sub { ${ Tie::Hash::MatchGroups::TIEHASH(@_) } };
    is_deeply([Tie::Hash::MatchGroups::flags()], [256, 512], 'flags');
    is_deeply([Tie::Hash::MatchGroups::flags(1, 2, 3)], [256, 512], 'flags ignores its arguments');
    is($mode->('Tie::Hash::MatchGroups'), 256, 'package only: one value');
    is($mode->('Tie::Hash::MatchGroups', all => 1), 512, 'all => 1');
    is($mode->('Tie::Hash::MatchGroups', all => 0), 256, 'all => 0');
    is($mode->('Tie::Hash::MatchGroups', all => ''), 256, 'all => ""');
    is($mode->('Tie::Hash::MatchGroups', all => 1, all => 0), 256, 'the last "all" decides');
    is($mode->('Tie::Hash::MatchGroups', all => 0, all => 'yes'), 512, 'the last "all" decides, again');
    is($mode->('Tie::Hash::MatchGroups', ALL => 1, al => 1, other => 1), 256, 'other keys ignored');
    is($mode->('Tie::Hash::MatchGroups', other => 1, 'all'), 256, 'a trailing key without a value ignored');
    {
        package Counted;
        our $reads = 0;
        sub TIESCALAR { bless [], shift }
        sub FETCH { $reads++; 1 }
    }
    tie my $magic, 'Counted';
    is($mode->('Tie::Hash::MatchGroups', all => $magic), 512, 'a magical value is read');
    is($Counted::reads, 1, 'once');
    my $obj = Tie::Hash::MatchGroups::TIEHASH('My::Groups', all => 1);
    is(ref $obj, 'My::Groups', 'blessed into the package given');
    @My::Groups::ISA = ('Tie::Hash::MatchGroups');
    tie my %sub, 'My::Groups', all => 1;
    ok('q' =~ /(?<q>q)/, 'matched');
    is_deeply($sub{q}, ['q'], 'a subclass works');
};

is_deeply([grep { m{^Tie/Hash/} } sort keys %INC], ['Tie/Hash/MatchGroups.pm'],
          'no other tied-hash module was loaded');
done_testing;
