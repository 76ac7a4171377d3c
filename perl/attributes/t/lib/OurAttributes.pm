package OurAttributes;
# Every test here must exercise our attributes module, never the copy that
# comes with the interpreter: both halves must come from ahead of the
# interpreter's own folders in @INC (the build tree's library folder, a
# blib, or an installed copy given with -I), as the loader finds them.

use strict;
use warnings;
use Config;
use Cwd qw(abs_path);
use Test::More;
use Exporter 'import';

our @EXPORT = qw(our_copy_ok flags_of);

# The first file of that name in @INC, as perl's own search finds it.
sub first_in_inc {
    my ($name) = @_;
    for my $dir (@INC) {
        next if ref $dir;
        return abs_path("$dir/$name") if -f "$dir/$name";
    }
    return undef;
}

sub our_copy_ok {
    my @core = map { abs_path($_) // $_ } @Config{qw(privlibexp archlibexp)};
    my $pm = $INC{'attributes.pm'};
    $pm = abs_path($pm) if defined $pm;
    ok(defined $pm && !grep({ index($pm, "$_/") == 0 } @core), 'attributes.pm is ours, not the interpreter\'s')
        or diag('loaded from ' . ($pm // 'nowhere'));
    open my $maps, '<', '/proc/self/maps' or die "/proc/self/maps: $!";
    my %objects = map { m{(\S+/auto/attributes/attributes\.so)$} ? (abs_path($1) => 1) : () } <$maps>;
    my $so = first_in_inc('auto/attributes/attributes.so');
    ok(defined $so && !grep({ index($so, "$_/") == 0 } @core), 'our shared object comes first in @INC')
        or diag('first in @INC: ' . ($so // 'none'));
    is_deeply([keys %objects], [$so // 'ours'], 'it is the only attributes shared object mapped');
}

# CvFLAGS of a sub, through the interpreter's own introspection.
sub flags_of {
    require B;
    return B::svref_2object($_[0])->CvFLAGS;
}

1;
