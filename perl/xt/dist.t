# The distribution as a Perl user installs it, from a copy of this folder:
# perl Makefile.PL, make, make test, make install, with INSTALL_BASE and
# with PREFIX and DESTDIR; then the installed modules load with a plain -I
# and pass their own tests there.
use strict;
use warnings;
use Config;
use Cwd qw(abs_path);
use File::Find;
use File::Temp qw(tempdir);
use FindBin;
use JSON::PP;
use Test::More;

my $source = abs_path("$FindBin::Bin/..");
my $work = tempdir(CLEANUP => 1);
my @modules = (['Source::Relay::Call', 'Source/Relay/Call.pm', 'Call.so'],
               ['attributes', 'attributes.pm', 'attributes.so'],
               ['Tie::Hash::MatchGroups', 'Tie/Hash/MatchGroups.pm', 'MatchGroups.so']);

# Runs a command in a folder; returns its output, failing with it.
sub run_in {
    my ($dir, @cmd) = @_;
    my $pid = open(my $out, '-|') // die "fork: $!";
    if (!$pid) {
        chdir $dir or die "$dir: $!";
        open STDERR, '>&', \*STDOUT or die "dup: $!";
        exec @cmd or die "$cmd[0]: $!";
    }
    local $/;
    my $text = <$out> // '';
    close $out;
    ok($? == 0, "@cmd") or diag($text);
    return $text;
}

# A fresh copy: nothing of an earlier build, nothing from outside the folder.
sub fresh_copy {
    my ($name) = @_;
    my $dir = "$work/src-$name";
    run_in($work, 'cp', '-R', $source, $dir);
    run_in($dir, 'rm', '-rf', 'xt', 'Makefile', 'blib', 'pm_to_blib', 'MYMETA.json', 'MYMETA.yml');
    return $dir;
}

sub files_under {
    my ($dir) = @_;
    my @files;
    find(sub { push @files, $File::Find::name if -f }, $dir);
    return @files;
}

my $make = $Config{make} || 'make';

subtest 'INSTALL_BASE: build, test, install, load from there' => sub {
    my $dir = fresh_copy('base');
    my $base = "$work/base-install";
    run_in($dir, $^X, 'Makefile.PL', "INSTALL_BASE=$base");
    my $meta = decode_json(do { local (@ARGV, $/) = "$dir/MYMETA.json"; <> });
    is($meta->{name}, 'graphkit', 'META names the distribution');
    my ($project) = do { local (@ARGV, $/) = "$source/../CMakeLists.txt"; <> }
        =~ /\bproject\s*\(\s*graphkit\b[^)]*\bVERSION\s+([0-9.]+)/;
    is($meta->{version} =~ s/^v//r, $project, 'and its version, the project\'s');
    is_deeply([sort keys %{$meta->{provides}}], [sort map { $_->[0] } @modules], 'and the three modules');
    ok(exists $meta->{prereqs}{runtime}{requires}{XSLoader}, 'and the prerequisites');
    run_in($dir, $make, 'WERROR=-Werror');
    like(run_in($dir, $make, 'test'), qr/^Result: PASS$/m, 'make test runs the modules\' tests');
    run_in($dir, $make, 'install');

    my $lib = "$base/lib/perl5";
    for my $m (@modules) {
        my ($package, $pm) = @$m;
        my $out = run_in('/', $^X, "-I$lib", '-e',
                         "use $package (); print \$INC{'$pm'}, qq{\\n}, $package->VERSION");
        my ($path, $version) = split /\n/, $out;
        like($path, qr/^\Q$lib\E\//, "$package loads from INSTALL_BASE");
        ok($version, "$package has its version");
    }
    ok(-f "$base/man/man3/Source::Relay::Call.3pm", 'man pages under INSTALL_BASE');
    # The modules' own tests, against the installed copy.
    like(run_in($source, 'prove', "-I$lib", map { "$_/t" } qw(Call attributes MatchGroups)),
         qr/^Result: PASS$/m, 'the tests pass against the installed copy');
};

subtest 'PREFIX and DESTDIR: the files go where that perl looks, under DESTDIR' => sub {
    my $dir = fresh_copy('prefix');
    my $prefix = "$work/prefix";
    my $stage = "$work/stage";
    run_in($dir, $^X, 'Makefile.PL', "PREFIX=$prefix");
    run_in($dir, $make);
    run_in($dir, $make, 'install', "DESTDIR=$stage");
    ok(!-e $prefix, 'nothing written under PREFIX itself');
    # This perl's site folder for compiled modules, moved from its own
    # prefix to PREFIX.
    my $arch = $Config{installsitearch};
    my $site_prefix = $Config{siteprefixexp};
    ok(index($arch, "$site_prefix/") == 0, "$arch lies under $site_prefix");
    $arch = "$stage$prefix" . substr($arch, length $site_prefix);
    my @files = files_under($stage);
    for my $m (@modules) {
        my ($package, $pm, $so) = @$m;
        is_deeply([grep { m{/\Q$pm\E$} } @files], ["$arch/$pm"], "$package: $pm in the site folder");
        (my $auto = $package) =~ s{::}{/}g;
        ok(-f "$arch/auto/$auto/$so", "$package: its shared object beside it");
    }
};

done_testing;
