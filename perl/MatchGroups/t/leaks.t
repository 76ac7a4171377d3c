# No scalar outlives fetches, iterations and ties.
use strict;
use warnings;
use Test::More;
BEGIN {
    eval { require Test::LeakTrace; Test::LeakTrace->import; 1 }
        or plan(skip_all => 'Test::LeakTrace not installed');
}
use Tie::Hash::MatchGroups;

tie my %one, 'Tie::Hash::MatchGroups';
tie my %all, 'Tie::Hash::MatchGroups', all => 1;

no_leaks_ok {
    for (1 .. 200) {
        'key=value' =~ /(?<k>\w+)=(?<v>\w+)(?<none>;)?/ or die;
        my @got = ($one{k}, $one{none}, $all{v}, exists $one{v}, scalar(%one), scalar(%all));
        my @keys = (keys %one, keys %all);
        while (my ($k, $v) = each %all) { }
        eval { $one{k} = 1 };
        eval { delete $one{k} };
        eval { %all = () };
        eval { Tie::Hash::MatchGroups::FETCH(tied %one) };
    }
} 'fetches, iteration and refused changes';

no_leaks_ok {
    for (1 .. 200) {
        tie my %h, 'Tie::Hash::MatchGroups', all => 1, other => 0;
        untie %h;
        my @flags = Tie::Hash::MatchGroups::flags();
    }
    no strict 'refs';
    Tie::Hash::MatchGroups::_tie_it(*{'Probe::-'}) for 1 .. 200;
} 'ties and re-ties';

done_testing;
