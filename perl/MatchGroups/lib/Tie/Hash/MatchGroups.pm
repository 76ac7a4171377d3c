package Tie::Hash::MatchGroups;

use strict;
use warnings;

our $VERSION = '0.10';

require XSLoader;
XSLoader::load(__PACKAGE__, $VERSION);

1;

__END__

=head1 NAME

Tie::Hash::MatchGroups - the named groups of the current match as a hash

=head1 SYNOPSIS

    use Tie::Hash::MatchGroups;

    tie my %group, 'Tie::Hash::MatchGroups';             # one value per name
    tie my %every, 'Tie::Hash::MatchGroups', all => 1;   # all values per name

    if ('2024-05' =~ /(?<year>\d+)-(?<month>\d+)(?:-(?<day>\d+))?/) {
        print $group{year};            # 2024
        print join ',', keys %group;   # year, month (day took no part)
        print scalar @{ $every{day} }; # 1: [undef]
    }

    Tie::Hash::MatchGroups::_tie_it(*found);   # %found, one value per name

=head1 DESCRIPTION

The hash holds nothing itself.  Every access asks the regular-expression
engine of the most recent successful match in the current dynamic scope,
so the hash follows each new match, and a failed match leaves it showing
the previous one.

=over 4

=item One value per name (the default)

C<$h{NAME}> is the text of the leftmost group called NAME that took part in
the match, C<undef> when none did.  C<keys> lists only the names with such a
group; C<scalar %h> counts them.

=item All values per name (C<< all => TRUE >>)

C<$h{NAME}> is a reference to an array with the text of every group called
NAME, in order, C<undef> for those that took no part.  C<keys> lists every
name of the pattern.

=back

Without any successful match, reads give C<undef> and the hash looks
empty.  The hash is read-only: storing, deleting or clearing dies with
"Modification of a read-only value attempted".

=head1 FUNCTIONS

=over 4

=item tie %hash, 'Tie::Hash::MatchGroups', OPTIONS

The only option is C<< all => BOOLEAN >> (the last one given counts).

=item Tie::Hash::MatchGroups::_tie_it(GLOB)

Ties the hash of GLOB (a glob or a reference to one), replacing any tie it
had.  A glob whose name begins with C<-> gets all values per name, any
other one value per name.  Anything but a glob dies.

=item Tie::Hash::MatchGroups::flags()

The two mode values: 256 (one value per name) and 512 (all values).  The
tie object is a reference to a scalar holding one of them.

=back

=cut
