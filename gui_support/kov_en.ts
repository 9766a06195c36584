<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ja">
<context>
    <name>BandStyle</name>
    <message>
        <source>4ビート</source>
        <translation>Swing (4 beat)</translation>
    </message>
    <message>
        <source>ロック</source>
        <translation>Rock</translation>
    </message>
    <message>
        <source>8ビート</source>
        <translation>8 beat</translation>
    </message>
    <message>
        <source>16ビート</source>
        <translation>16 beat</translation>
    </message>
    <message>
        <source>バラード</source>
        <translation>Ballad</translation>
    </message>
    <message>
        <source>ワルツ</source>
        <translation>Waltz</translation>
    </message>
    <message>
        <source>シャッフル</source>
        <translation>Shuffle</translation>
    </message>
    <message>
        <source>スローロック</source>
        <translation>Slow rock</translation>
    </message>
    <message>
        <source>6/8</source>
        <translation>6/8</translation>
    </message>
    <message>
        <source>サンバ</source>
        <translation>Samba</translation>
    </message>
    <message>
        <source>レゲエ</source>
        <translation>Reggae</translation>
    </message>
    <message>
        <source>ボサノバ</source>
        <translation>Bossa nova</translation>
    </message>
</context>
<context>
    <name>BarMenu</name>
    <message>
        <source>小節編集</source>
        <translation>Edit bars</translation>
    </message>
    <message>
        <source>END位置指定</source>
        <translation>END here</translation>
    </message>
    <message>
        <source>演奏開始位置</source>
        <translation>Play from here</translation>
    </message>
    <message>
        <source>演奏終了位置</source>
        <translation>Play to here</translation>
    </message>
    <message>
        <source>イントロ</source>
        <translation>Intro</translation>
    </message>
    <message>
        <source>ここまで</source>
        <translation>Up to here</translation>
    </message>
    <message>
        <source>解除</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>エンディング</source>
        <translation>Ending</translation>
    </message>
    <message>
        <source>ここから</source>
        <translation>From here</translation>
    </message>
    <message>
        <source>削除(4小節)</source>
        <translation>Delete (4 bars)</translation>
    </message>
    <message>
        <source>挿入(4小節)</source>
        <translation>Insert (4 bars)</translation>
    </message>
    <message>
        <source>コピー(4小節)</source>
        <translation>Copy (4 bars)</translation>
    </message>
    <message>
        <source>貼り付け(4小節)</source>
        <translation>Paste (4 bars)</translation>
    </message>
</context>
<context>
    <name>Charts</name>
    <message>
        <source>繰り返す小節の%1はこの小節の終わりを越えるので除きました</source>
        <translation>%1 of the repeated bar is past the end of this one: left out</translation>
    </message>
    <message>
        <source>%1は自分のマスがないので除きました</source>
        <translation>%1 has no cell of its own: left out</translation>
    </message>
    <message>
        <source>%2拍の小節にコードが%1個あります: 最初の%2個を使います</source>
        <translation>%1 chords in a bar of %2 beats: the first %2 are kept</translation>
    </message>
    <message>
        <source>N.C.はマスに入りません: 前のコードを伸ばします</source>
        <translation>N.C. has no cell: the chord before it is held</translation>
    </message>
    <message>
        <source>%1: 1マスに1コードなので&quot;~&quot;より後は除きました</source>
        <translation>%1: one chord to a cell, the ones after &quot;~&quot; are left out</translation>
    </message>
    <message>
        <source>&quot;%1&quot;はコード名ではありません: マスを空けます</source>
        <translation>&quot;%1&quot; is no chord name: the cell is left empty</translation>
    </message>
    <message>
        <source>%1は%2にしました(%3)</source>
        <translation>%1 became %2 (%3)</translation>
    </message>
    <message>
        <source>%1の拡張子に合うチャート形式がありません</source>
        <translation>no chart format has the extension of %1</translation>
    </message>
    <message>
        <source>書き出す曲がありません</source>
        <translation>no song to write</translation>
    </message>
    <message>
        <source>%1には1曲しか入りません: %2曲は.htmlにするか1曲ずつ書き出してください</source>
        <translation>%1 holds one song; write the %2 songs as .html or one by one</translation>
    </message>
    <message>
        <source>&quot;%1&quot;を除きました: %2</source>
        <translation>&quot;%1&quot; is left out: %2</translation>
    </message>
    <message>
        <source>重複した9th</source>
        <translation>second ninth</translation>
    </message>
    <message>
        <source>重複した11th</source>
        <translation>second eleventh</translation>
    </message>
    <message>
        <source>重複した13th</source>
        <translation>second thirteenth</translation>
    </message>
    <message>
        <source>重複した5th</source>
        <translation>second fifth</translation>
    </message>
    <message>
        <source>テンション</source>
        <translation>tensions</translation>
    </message>
    <message>
        <source>短3度</source>
        <translation>minor third</translation>
    </message>
    <message>
        <source>パワーコード</source>
        <translation>power chord</translation>
    </message>
    <message>
        <source>ファイルが%1 MiBを超えています: チャートには大きすぎます</source>
        <translation>the file is larger than %1 MiB, too large for a chart</translation>
    </message>
    <message>
        <source>キー&quot;%1&quot;は読めません: Cを使います</source>
        <translation>key &quot;%1&quot; is not a key: C is used</translation>
    </message>
    <message>
        <source>拍子&quot;%1&quot;は読めません: 4/4を使います</source>
        <translation>time &quot;%1&quot; is not a meter: 4/4 is used</translation>
    </message>
    <message>
        <source>歌詞の中のコードは順番しか分かりません: 1小節に1コードとします</source>
        <translation>chords in lyrics give only their order: 1 chord to a bar</translation>
    </message>
    <message>
        <source>歌詞の中のコードは順番しか分かりません: 1小節に%1コードとします</source>
        <translation>chords in lyrics give only their order: %1 chords to a bar</translation>
    </message>
    <message>
        <source>%1小節を超えています: 残りは除きました</source>
        <translation>more than %1 bars: the rest is left out</translation>
    </message>
    <message>
        <source>コードが見つかりません: グリッドの段も角括弧のコードもありません</source>
        <translation>no chords found: neither a grid section nor chords in brackets</translation>
    </message>
    <message>
        <source>拍子の変更は書き出しません</source>
        <translation>a change of meter is not written</translation>
    </message>
    <message>
        <source>コーダのない&quot;To Coda&quot;: そのまま先へ進みます</source>
        <translation>&quot;To Coda&quot; without a coda: played on</translation>
    </message>
    <message>
        <source>セーニョのないD.S.: 最初の小節から演奏します</source>
        <translation>D.S. without a segno: played from the first bar</translation>
    </message>
    <message>
        <source>チャートに小節がありません</source>
        <translation>the chart holds no bars</translation>
    </message>
    <message>
        <source>%1小節目: %2は演奏できません(チャートの小節は4/4, 3/4, 6/8, 12/8, 2/4だけです)</source>
        <translation>bar %1: %2 cannot be played: the chart has bars of 4/4, 3/4, 6/8, 12/8 and 2/4 only</translation>
    </message>
    <message>
        <source>演奏される小節がひとつもありません</source>
        <translation>no bar of the chart is ever played</translation>
    </message>
    <message>
        <source>曲の構成が終わりません: %1小節で打ち切ります</source>
        <translation>the form does not come to an end: cut after %1 bars</translation>
    </message>
    <message>
        <source>単独の2/4小節に1小節を使い、最後のコードを伸ばします</source>
        <translation>a lone 2/4 bar takes a whole bar; its last chord is held</translation>
    </message>
    <message>
        <source>%1の小節に1小節を使い、最後のコードを伸ばします</source>
        <translation>a %1 bar takes a whole bar; its last chord is held</translation>
    </message>
    <message>
        <source>%2の曲の%1の小節は%2の1小節に切り詰めます</source>
        <translation>a %1 bar in a %2 song is cut to a bar of %2</translation>
    </message>
    <message>
        <source>最後の単独の2/4小節に1小節を使い、最後のコードを伸ばします</source>
        <translation>a lone 2/4 bar at the end takes a whole bar; its last chord is held</translation>
    </message>
    <message>
        <source>通して演奏すると%1小節あります: 最初の72小節を使います</source>
        <translation>the chart has %1 bars when played through; the first 72 are kept</translation>
    </message>
    <message>
        <source>度数と音名が混在しています: 度数は%1のキーで読みます</source>
        <translation>the chart mixes degrees and letter names: degrees are named in the key of %1</translation>
    </message>
    <message>
        <source>拍から外れた%1はチャートの小節の%2拍目から始めます</source>
        <translation>%1 off the beat starts with beat %2 of the chart bar</translation>
    </message>
    <message>
        <source>%1を除きました: 小節に空いた拍がありません</source>
        <translation>%1 dropped: no free beat left in the bar</translation>
    </message>
    <message>
        <source>チャートは%1小節です: ENDを%2小節目に置き、最後のコードをそこまで伸ばします</source>
        <translation>the chart has %1 bars; END is set to bar %2 and the last chord is held to it</translation>
    </message>
    <message>
        <source>%1小節のイントロは行の単位に合いません: 毎コーラスの一部として演奏します</source>
        <translation>the intro of %1 bars is not a whole number of rows: it is played as part of every chorus</translation>
    </message>
    <message>
        <source>%1小節のエンディングはエンディングの印に合いません: 毎コーラスの一部として演奏します</source>
        <translation>the ending of %1 bars does not fit the ending marker: it is played as part of every chorus</translation>
    </message>
    <message>
        <source>スタイル&quot;%1&quot;に合うパターンがありません: %2を使います</source>
        <translation>style &quot;%1&quot; has no matching pattern: %2 is used</translation>
    </message>
    <message>
        <source>スタイル&quot;%1&quot;は%2を演奏しません: %3を使います</source>
        <translation>style &quot;%1&quot; does not play %2: %3 is used</translation>
    </message>
    <message>
        <source>テンポ%1はテンポ%2で演奏します</source>
        <translation>tempo %1 plays as tempo %2</translation>
    </message>
    <message>
        <source>irealb://のリンクに曲がありません(musicの欄がありません)</source>
        <translation>the irealb:// link holds no song (no music field)</translation>
    </message>
    <message>
        <source>プレイリストに%1曲あります: 最初の%2曲を読みます</source>
        <translation>the playlist has %1 songs: the first %2 are read</translation>
    </message>
    <message>
        <source>irealbook://のリンクに曲がありません(欄が6つに足りません)</source>
        <translation>the irealbook:// link holds no song (fewer than six fields)</translation>
    </message>
    <message>
        <source>irealb://またはirealbook://のリンクが見つかりません</source>
        <translation>no irealb:// or irealbook:// link found</translation>
    </message>
    <message>
        <source>リンクの%1文字目のパーセントエスケープが壊れています</source>
        <translation>broken percent escape at character %1 of the link</translation>
    </message>
    <message>
        <source>タイトルの&quot;=&quot;は&quot;-&quot;として書き出します</source>
        <translation>&quot;=&quot; in the title is written as &quot;-&quot;</translation>
    </message>
    <message>
        <source>%1曲目: </source>
        <translation>song %1: </translation>
    </message>
    <message>
        <source>%1小節目: </source>
        <translation>bar %1: </translation>
    </message>
    <message>
        <source>小節でもコードでもない1行を除きました</source>
        <translation>1 line is neither bars nor chords and left out</translation>
    </message>
    <message>
        <source>小節でもコードでもない%1行を除きました</source>
        <translation>%1 lines are neither bars nor chords and left out</translation>
    </message>
    <message>
        <source>小節が見つかりません: &quot;|&quot;で区切ったコードの行もコードだけの行もありません</source>
        <translation>no bars found: no line holds chords between &quot;|&quot; or a chord line</translation>
    </message>
    <message>
        <source>4つ目のマスの%1は3/4に拍がないので除きました</source>
        <translation>%1 in the fourth cell has no beat in 3/4: left out</translation>
    </message>
    <message>
        <source>END(%1小節目)より後のコードは書き出しません</source>
        <translation>the chords after END (bar %1) are not written</translation>
    </message>
    <message>
        <source>N.C.は入れられません: 前のコードが続きます</source>
        <translation>N.C. cannot be held: the chord before it goes on</translation>
    </message>
    <message>
        <source>コードの種類&quot;%1&quot;は分かりません: %2はメジャーコードとして読みます</source>
        <translation>the chord kind &quot;%1&quot; is unknown; %2 is read as a major chord</translation>
    </message>
    <message>
        <source>%1は小節の終わりより後にあるので除きました</source>
        <translation>%1 lies past the end of the bar and is left out</translation>
    </message>
    <message>
        <source>%1を最も近い4分音符の12分の1の位置へ動かしました</source>
        <translation>%1 is moved to the nearest twelfth of a quarter note</translation>
    </message>
    <message>
        <source>%1は%2にしました</source>
        <translation>%1 became %2</translation>
    </message>
    <message>
        <source>同じ位置にコードが2つあります: %1を除きました</source>
        <translation>two chords at one place: %1 is left out</translation>
    </message>
    <message>
        <source>コードのない短い小節%1を除きました</source>
        <translation>the short bar %1 without chords is left out</translation>
    </message>
    <message>
        <source>短い小節%1を1小節として読みます</source>
        <translation>the short bar %1 is read as a whole bar</translation>
    </message>
    <message>
        <source>テンポが%1に変わります: チャートは最初のテンポのままです</source>
        <translation>the tempo changes to %1; the chart keeps the first tempo</translation>
    </message>
    <message>
        <source>MusicXML: チャートに入れられるコードが楽譜にありません</source>
        <translation>MusicXML: the score has no chord the chart can hold</translation>
    </message>
    <message>
        <source>調が変わります: チャートは最初の調のままです</source>
        <translation>the key changes; the chart keeps the first key</translation>
    </message>
    <message>
        <source>拍子のない部分は4/4として読みます</source>
        <translation>a passage without metre is read as 4/4</translation>
    </message>
    <message>
        <source>読めない拍子記号は無視します</source>
        <translation>a time signature that cannot be read is ignored</translation>
    </message>
    <message>
        <source>重ねたコードは最初のコードだけを読みます</source>
        <translation>of a stacked chord only the first chord is read</translation>
    </message>
    <message>
        <source>機能だけで書かれたコード(%1)は除きました</source>
        <translation>chords given only as functions (%1) are left out</translation>
    </message>
    <message>
        <source>根音のないコードは除きました</source>
        <translation>a chord without a root is left out</translation>
    </message>
    <message>
        <source>MusicXMLのopusは楽譜の一覧で、楽譜そのものはありません: そのひとつを開いてください</source>
        <translation>a MusicXML opus lists scores but holds none; open one of them</translation>
    </message>
    <message>
        <source>MusicXMLの楽譜ではありません(文書は&lt;%1&gt;です)</source>
        <translation>not a MusicXML score (the document is &lt;%1&gt;)</translation>
    </message>
    <message>
        <source>パート%1のコードは除きました: コードのある最初のパートだけを読みます</source>
        <translation>the chords of part %1 are left out; only the first part with chords is read</translation>
    </message>
    <message>
        <source>楽譜にコードネーム(&lt;harmony&gt;)がありません</source>
        <translation>the score has no chord symbols (&lt;harmony&gt;)</translation>
    </message>
    <message>
        <source>アーカイブの項目を開けません: %1</source>
        <translation>cannot open an entry of the archive: %1</translation>
    </message>
    <message>
        <source>アーカイブの項目が壊れています: %1</source>
        <translation>damaged entry in the archive: %1</translation>
    </message>
    <message>
        <source>META-INF/container.xmlに楽譜の指定がありません</source>
        <translation>META-INF/container.xml names no score</translation>
    </message>
    <message>
        <source>META-INF/container.xmlが指す楽譜%1がアーカイブにありません</source>
        <translation>the score %1 named by META-INF/container.xml is not in the archive</translation>
    </message>
    <message>
        <source>アーカイブにMusicXMLの楽譜がありません</source>
        <translation>the archive holds no MusicXML score</translation>
    </message>
    <message>
        <source>アーカイブを読めません: %1</source>
        <translation>cannot read the archive: %1</translation>
    </message>
    <message>
        <source>使えるzipアーカイブではありません: %1</source>
        <translation>not a usable zip archive: %1</translation>
    </message>
    <message>
        <source>アーカイブを作れません: %1</source>
        <translation>cannot make an archive: %1</translation>
    </message>
    <message>
        <source>アーカイブに追加できません: %1</source>
        <translation>cannot add to the archive: %1</translation>
    </message>
    <message>
        <source>アーカイブを書き込めません: %1</source>
        <translation>cannot write the archive: %1</translation>
    </message>
    <message>
        <source>書いたアーカイブを読み戻せません</source>
        <translation>cannot read back the archive</translation>
    </message>
    <message>
        <source>%1バイト目でXMLの形が崩れています: %2</source>
        <translation>not well-formed XML at byte %1: %2</translation>
    </message>
    <message>
        <source>独自の宣言(エンティティ)を持つ文書型宣言は受け付けません</source>
        <translation>a document type declaration with its own declarations (entities) is refused</translation>
    </message>
    <message>
        <source>プレーンテキスト</source>
        <translation>plain text</translation>
    </message>
    <message>
        <source>代替コード(括弧の小さなコード)は演奏しません: %1小節目</source>
        <translation>alternate chords are not played: bar %1</translation>
    </message>
    <message>
        <source>フェルマータは演奏しません: %1小節目</source>
        <translation>fermatas are not played: bar %1</translation>
    </message>
    <message>
        <source>&quot;%1&quot;(%2小節目)</source>
        <translation>&quot;%1&quot; (bar %2)</translation>
    </message>
    <message>
        <source>テキストは演奏しません: %1</source>
        <translation>texts are not played: %1</translation>
    </message>
    <message>
        <source>%1のテキスト&quot;%2&quot;は読めません: %3として演奏します</source>
        <translation>the text &quot;%2&quot; of %1 is no chord quality: it plays as %3</translation>
    </message>
    <message>
        <source>&quot;%1&quot;の前にコードがありません: マスを空けます</source>
        <translation>no chord before &quot;%1&quot;: the cell is left empty</translation>
    </message>
    <message>
        <source>%1番目のリンク(&quot;%2&quot;)を読めません: %3</source>
        <translation>link %1 (&quot;%2&quot;) cannot be read: %3</translation>
    </message>
    <message>
        <source>%1個のリンクのどれからも曲を読めません: %2</source>
        <translation>none of the %1 links holds a song that can be read: %2</translation>
    </message>
    <message>
        <source>%1曲のどれも演奏できません</source>
        <translation>none of the %1 songs can be played</translation>
    </message>
    <message>
        <source>ほかに%1件の注意は省きました</source>
        <translation>and %1 more warnings, left out</translation>
    </message>
    <message>
        <source>作曲者&quot;%1&quot;は曲に残りません</source>
        <translation>the composer &quot;%1&quot; is not kept in the song</translation>
    </message>
    <message>
        <source>%1(%2小節目)</source>
        <translation>%1 (bar %2)</translation>
    </message>
    <message>
        <source>セクション名は曲に残りません: %1</source>
        <translation>the section names are not kept in the song: %1</translation>
    </message>
    <message>
        <source>曲名が長すぎるので最初の%1文字にしました</source>
        <translation>the title is too long: its first %1 characters are kept</translation>
    </message>
    <message>
        <source>%1曲を読みました: 残りの%2個のリンクは除きました</source>
        <translation>%1 songs read: the other %2 links are left out</translation>
    </message>
    <message>
        <source>アーカイブの項目を展開すると%1を超えます</source>
        <translation>an entry of the archive unpacks to more than %1</translation>
    </message>
</context>
<context>
    <name>EntryPanel</name>
    <message>
        <source>キー</source>
        <translation>Key</translation>
    </message>
    <message>
        <source>ルート音を相対音程で指定</source>
        <translation>Root relative to key</translation>
    </message>
    <message>
        <source>ルート音</source>
        <translation>Root</translation>
    </message>
    <message>
        <source>3度</source>
        <translation>3rd</translation>
    </message>
    <message>
        <source>5度</source>
        <translation>5th</translation>
    </message>
    <message>
        <source>7度</source>
        <translation>7th</translation>
    </message>
    <message>
        <source>9度</source>
        <translation>9th</translation>
    </message>
    <message>
        <source>11度</source>
        <translation>11th</translation>
    </message>
    <message>
        <source>13度</source>
        <translation>13th</translation>
    </message>
    <message>
        <source>OnｺｰﾄﾞB</source>
        <translation>On-bass</translation>
    </message>
</context>
<context>
    <name>Errors</name>
    <message>
        <source>オーバーフローしました。</source>
        <translation>Overflow.</translation>
    </message>
    <message>
        <source>型が一致しません。</source>
        <translation>Type mismatch.</translation>
    </message>
    <message>
        <source>ファイルが見つかりません。</source>
        <translation>File not found.</translation>
    </message>
    <message>
        <source>デバイス I/O エラーです。</source>
        <translation>Device I/O error.</translation>
    </message>
    <message>
        <source>ディスクの空き容量が不足しています。</source>
        <translation>Disk full.</translation>
    </message>
    <message>
        <source>ファイルの終わりを越えて読み込もうとしました。</source>
        <translation>Input past end of file.</translation>
    </message>
    <message>
        <source>パス名が無効です。アクセスできません。</source>
        <translation>Path/file access error.</translation>
    </message>
    <message>
        <source>パスが見つかりません。</source>
        <translation>Path not found.</translation>
    </message>
    <message>
        <source>プロパティの値が無効です。</source>
        <translation>Invalid value.</translation>
    </message>
    <message>
        <source>アプリケーション定義またはオブジェクト定義のエラーです。</source>
        <translation>Application-defined or object-defined error.</translation>
    </message>
    <message>
        <source>ファイルが大きすぎます。</source>
        <translation>File too large.</translation>
    </message>
</context>
<context>
    <name>ExampleSong</name>
    <message>
        <source>ブルース F</source>
        <translation>Blues in F</translation>
    </message>
    <message>
        <source>ジャズ スタンダード風</source>
        <translation>Jazz standard style</translation>
    </message>
    <message>
        <source>オンコード ポップ</source>
        <translation>On-chord pop</translation>
    </message>
    <message>
        <source>ツーファイブ練習</source>
        <translation>Two-five practice</translation>
    </message>
    <message>
        <source>ワルツ</source>
        <translation>Waltz</translation>
    </message>
</context>
<context>
    <name>F_main</name>
    <message>
        <source>            終了しますか？</source>
        <translation>Quit KOV?</translation>
    </message>
    <message>
        <source>現在のコード情報をクリアします</source>
        <translation>Clear the current chords?</translation>
    </message>
    <message>
        <source>ファイルを開く</source>
        <translation>Open song</translation>
    </message>
    <message>
        <source>ファイルを保存する</source>
        <translation>Save song</translation>
    </message>
    <message>
        <source>コード情報がありません中止します</source>
        <translation>There are no chords to play; stopped.</translation>
    </message>
    <message>
        <source>コード譜(*.html *.htm *.musicxml *.xml *.mxl *.cho *.chopro *.chordpro *.crd *.pro *.txt *.mma)</source>
        <translation>Chord charts (*.html *.htm *.musicxml *.xml *.mxl *.cho *.chopro *.chordpro *.crd *.pro *.txt *.mma)</translation>
    </message>
    <message>
        <source>コード譜を読み込めませんでした: %1</source>
        <translation>Could not read the chart: %1</translation>
    </message>
    <message>
        <source>このファイルには%1曲あります。最初の曲を読み込みました(kov-render --split で全曲を .kov にできます)</source>
        <translation>The file holds %1 songs; the first one was read (kov-render --split makes a .kov file of each).</translation>
    </message>
    <message>
        <source>読み込んだコード譜で変わった点:</source>
        <translation>What changed in reading the chart:</translation>
    </message>
    <message>
        <source>ほか%1件</source>
        <translation>and %1 more</translation>
    </message>
    <message>
        <source>%1 の変更を保存しますか？</source>
        <translation>Save the changes to %1?</translation>
    </message>
    <message>
        <source>この曲はまだ保存していません。保存しますか？</source>
        <translation>This song has not been saved yet. Save it?</translation>
    </message>
    <message>
        <source>[一時停止中]</source>
        <translation>[paused]</translation>
    </message>
    <message>
        <source>タイトルの %1 は曲のファイルに書けないため「?」になります。このまま保存しますか？</source>
        <translation>The song file cannot hold %1 of the title: they will be saved as &quot;?&quot;. Save anyway?</translation>
    </message>
    <message>
        <source>音の出力をもう一度開く</source>
        <translation>Open the sound output again</translation>
    </message>
    <message>
        <source>音の出力を開きました</source>
        <translation>The sound output is open.</translation>
    </message>
    <message>
        <source>音の出力をまだ開けません。

%1</source>
        <translation>The sound output still cannot open.

%1</translation>
    </message>
    <message>
        <source>曲集(*.html *.htm *.txt *.cho *.chopro *.chordpro *.pro *.crd *.mma *.musicxml *.xml *.mxl)</source>
        <translation>Songbooks (*.html *.htm *.txt *.cho *.chopro *.chordpro *.pro *.crd *.mma *.musicxml *.xml *.mxl)</translation>
    </message>
    <message>
        <source>曲集を開く</source>
        <translation>Open a songbook</translation>
    </message>
    <message>
        <source>曲集にする .kov のフォルダ</source>
        <translation>A folder of .kov songs to open as a songbook</translation>
    </message>
    <message>
        <source>曲集を開けませんでした: %1</source>
        <translation>Could not open the songbook: %1</translation>
    </message>
    <message>
        <source>スタイル&quot;%1&quot;: パターン「%2」にはバンドのスタイルがありません</source>
        <translation>Style &quot;%1&quot;: the pattern &quot;%2&quot; has no band style</translation>
    </message>
    <message>
        <source>スタイル&quot;%1&quot;: バンドはパターン「%2」のスタイル「%3」で演奏します</source>
        <translation>Style &quot;%1&quot;: the band plays &quot;%3&quot;, the style of the pattern &quot;%2&quot;</translation>
    </message>
</context>
<context>
    <name>F_make_rhythm</name>
    <message>
        <source>バッキングパターン作成</source>
        <translation>Make backing pattern</translation>
    </message>
    <message>
        <source>パターン名</source>
        <translation>Pattern name</translation>
    </message>
    <message>
        <source>読込</source>
        <translation>Load</translation>
    </message>
    <message>
        <source>登録</source>
        <translation>Store</translation>
    </message>
    <message>
        <source>消去</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>クリア</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>ﾃﾝﾎﾟ</source>
        <translation>Tempo</translation>
    </message>
    <message>
        <source>ｶｳﾝﾄ</source>
        <translation>Count</translation>
    </message>
    <message>
        <source>半拍先のコードを弾く</source>
        <translation>Push half a beat</translation>
    </message>
    <message>
        <source>閉じる</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>1小節目</source>
        <translation>Bar 1</translation>
    </message>
    <message>
        <source>2小節目</source>
        <translation>Bar 2</translation>
    </message>
    <message>
        <source>[No%1]%2を読込みます</source>
        <translation>Load [No%1] %2?</translation>
    </message>
    <message>
        <source>[No%1]%2は登録変更禁止です</source>
        <translation>[No%1] %2 cannot be changed.</translation>
    </message>
    <message>
        <source>パターン名を入力してください</source>
        <translation>Please enter a pattern name.</translation>
    </message>
    <message>
        <source>[No%1]に新規登録します</source>
        <translation>Store a new pattern in [No%1]?</translation>
    </message>
    <message>
        <source>[No%1]%2に上書きします</source>
        <translation>Overwrite [No%1] %2?</translation>
    </message>
    <message>
        <source>[No%1]%2は消去禁止です</source>
        <translation>[No%1] %2 cannot be deleted.</translation>
    </message>
    <message>
        <source>[No%1]%2を消去します</source>
        <translation>Delete [No%1] %2?</translation>
    </message>
    <message>
        <source>現在編集中のバッキング情報は破棄されます</source>
        <translation>The pattern being edited will be discarded.</translation>
    </message>
    <message>
        <source>パターン名の %1 はパターンファイルに書けないため「?」になります。このまま登録しますか？</source>
        <translation>The pattern file cannot hold %1 of the name: they will be stored as &quot;?&quot;. Store anyway?</translation>
    </message>
    <message>
        <source>編集中のパターンは登録していません。登録しますか？</source>
        <translation>The pattern being edited is not stored. Store it?</translation>
    </message>
    <message>
        <source>登録するスロットを選んでください</source>
        <translation>Choose the slot to store the pattern in.</translation>
    </message>
</context>
<context>
    <name>FileMessages</name>
    <message>
        <source>読み取り専用です</source>
        <translation>The file is read-only.</translation>
    </message>
    <message>
        <source>エラーが発生しました(%1)</source>
        <translation>An error occurred (%1).</translation>
    </message>
    <message>
        <source>エラーが発生しました(%1)%2</source>
        <translation>An error occurred (%1): %2</translation>
    </message>
    <message>
        <source>バッキングパターンファイル(rhythmp)が見つかりません(%1)</source>
        <translation>The pattern file (rhythmp) was not found (%1).</translation>
    </message>
    <message>
        <source>%1: %2 MiB より大きく、コード譜としては大きすぎます (%3)</source>
        <translation>%1: larger than %2 MiB, too large for a chart (%3)</translation>
    </message>
    <message>
        <source>%1 に書き込めません: %2 (%3)</source>
        <translation>cannot write %1: %2 (%3)</translation>
    </message>
    <message>
        <source>%1 に書き込めません: エンコーダーが断りました: %2 (%3)</source>
        <translation>cannot write %1: the encoder refused: %2 (%3)</translation>
    </message>
    <message>
        <source>書き込めません(読み取り専用のファイルかフォルダ、または同じ名前のフォルダ)</source>
        <translation>access denied (a read-only file or folder, or a folder of that name)</translation>
    </message>
    <message>
        <source>フォルダがありません</source>
        <translation>no such folder</translation>
    </message>
    <message>
        <source>ディスクがいっぱいです</source>
        <translation>the disk is full</translation>
    </message>
    <message>
        <source>書き込みエラー</source>
        <translation>write error</translation>
    </message>
    <message>
        <source>バッキングパターンファイル %1 を読めません: %2 (%3)</source>
        <translation>The pattern file %1 cannot be read: %2 (%3)</translation>
    </message>
</context>
<context>
    <name>MarkerPanel</name>
    <message>
        <source>END位置</source>
        <translation>END</translation>
    </message>
    <message>
        <source>ｲﾝﾄﾛ小節数</source>
        <translation>Intro</translation>
    </message>
    <message>
        <source>ｴﾝﾃﾞ小節数</source>
        <translation>Ending</translation>
    </message>
    <message>
        <source>演奏</source>
        <translation>Play</translation>
    </message>
    <message>
        <source>ｶｳﾝﾄ</source>
        <translation>Count</translation>
    </message>
    <message>
        <source>開始</source>
        <translation>From</translation>
    </message>
    <message>
        <source>終了</source>
        <translation>To</translation>
    </message>
    <message>
        <source>ｺｰﾗｽ</source>
        <translation>Chor.</translation>
    </message>
</context>
<context>
    <name>Markers</name>
    <message>
        <source>全体</source>
        <translation>All</translation>
    </message>
    <message>
        <source>曲前</source>
        <translation>Lead-in</translation>
    </message>
    <message>
        <source>END位置より前に設定してください</source>
        <translation>Choose a row before the END bar.</translation>
    </message>
    <message>
        <source>終了位置より前に設定してください</source>
        <translation>Choose a row before the To bar.</translation>
    </message>
    <message>
        <source>開始位置より後に設定してください</source>
        <translation>Choose a row after the From bar.</translation>
    </message>
    <message>
        <source>イントロの設定範囲を超えています</source>
        <translation>The intro cannot reach that far.</translation>
    </message>
    <message>
        <source>エンディングの設定範囲を超えています</source>
        <translation>The ending cannot reach that far.</translation>
    </message>
</context>
<context>
    <name>MidiOut</name>
    <message>
        <source>GMサウンドフォントがありません: KOV_SOUNDFONT を設定するか、一つ入れてください(apt-get install timgm6mb-soundfont)。探した場所:%1</source>
        <translation>no General MIDI soundfont: set KOV_SOUNDFONT or install one (apt-get install timgm6mb-soundfont); looked in%1</translation>
    </message>
    <message>
        <source>サウンドフォントが見つかりません: %1</source>
        <translation>soundfont not found: %1</translation>
    </message>
    <message>
        <source>FluidSynth の設定を作れませんでした</source>
        <translation>FluidSynth settings could not be made</translation>
    </message>
    <message>
        <source>FluidSynth のシンセサイザーを作れませんでした</source>
        <translation>FluidSynth synthesizer could not be made</translation>
    </message>
    <message>
        <source>内蔵の FluidSynth シンセサイザー(KOV_SOUNDFONT、KOV_AUDIO_DRIVER、KOV_AUDIO_DEVICE、KOV_AUDIO_PERIOD)</source>
        <translation>built-in FluidSynth synthesizer (KOV_SOUNDFONT, KOV_AUDIO_DRIVER, KOV_AUDIO_DEVICE, KOV_AUDIO_PERIOD)</translation>
    </message>
    <message>
        <source>ALSA シーケンサーのポート &quot;KOV&quot;(alsa:CLIENT:PORT でつなぐ)</source>
        <translation>ALSA sequencer port &quot;KOV&quot; (alsa:CLIENT:PORT connects it)</translation>
    </message>
    <message>
        <source>音なし</source>
        <translation>no sound</translation>
    </message>
    <message>
        <source>MIDI出力 &quot;%1&quot; はありません。このビルドにあるもの:</source>
        <translation>no MIDI output &quot;%1&quot;; this build has:</translation>
    </message>
    <message>
        <source>オーディオドライバー %1 はデバイスを取りません</source>
        <translation>the audio driver %1 takes no device</translation>
    </message>
    <message>
        <source>オーディオドライバー &quot;%1&quot; はありません(KOV_AUDIO_DRIVER)。この FluidSynth にあるもの: %2</source>
        <translation>no audio driver &quot;%1&quot; (KOV_AUDIO_DRIVER); this FluidSynth has: %2</translation>
    </message>
    <message>
        <source>%1(KOV_AUDIO_DEVICE は &quot;%2&quot;)</source>
        <translation>%1 (KOV_AUDIO_DEVICE is &quot;%2&quot;)</translation>
    </message>
    <message>
        <source>、デバイス %1</source>
        <translation>, device %1</translation>
    </message>
    <message>
        <source>音を出せません: サウンドサーバーもオーディオデバイスも応えませんでした(試したもの %1%2、周期 %3 フレーム)
サウンドフォント: %4</source>
        <translation>no audio output: no sound server or audio device answered (tried %1%2, period %3 frames)
soundfont: %4</translation>
    </message>
    <message>
        <source>%1 はサウンドフォントではありません</source>
        <translation>%1 is not a SoundFont</translation>
    </message>
    <message>
        <source>サウンドフォントを読み込めません: %1(%2)</source>
        <translation>soundfont does not load: %1 (%2)</translation>
    </message>
    <message>
        <source>MIDI出力 &quot;%1&quot;(%2)はこのビルドにありません。このビルドにあるもの:</source>
        <translation>this build was configured without the MIDI output &quot;%1&quot; (%2); it has:</translation>
    </message>
    <message>
        <source>オーディオドライバー &quot;%1&quot; はこのビルドにありません(KOV_AUDIO_DRIVER)。このビルドにあるもの: %2</source>
        <translation>this build was configured without the audio driver &quot;%1&quot; (KOV_AUDIO_DRIVER); it has: %2</translation>
    </message>
</context>
<context>
    <name>Notation</name>
    <message>
        <source>半音は♯で表示</source>
        <translation>Show sharps (♯)</translation>
    </message>
    <message>
        <source>半音は♭で表示</source>
        <translation>Show flats (♭)</translation>
    </message>
    <message>
        <source>絶対音程で表示</source>
        <translation>Show letters</translation>
    </message>
    <message>
        <source>相対音程で表示</source>
        <translation>Show numerals</translation>
    </message>
</context>
<context>
    <name>PatternFile</name>
    <message>
        <source>バッキングなし</source>
        <translation>No backing</translation>
    </message>
    <message>
        <source>全音符</source>
        <translation>Whole notes</translation>
    </message>
    <message>
        <source>2分音符</source>
        <translation>Half notes</translation>
    </message>
    <message>
        <source>4分打ち</source>
        <translation>Quarter notes</translation>
    </message>
    <message>
        <source>8ビート</source>
        <translation>8 beat</translation>
    </message>
    <message>
        <source>16ビート</source>
        <translation>16 beat</translation>
    </message>
    <message>
        <source>裏打ち</source>
        <translation>Offbeats</translation>
    </message>
    <message>
        <source>ロック</source>
        <translation>Rock</translation>
    </message>
    <message>
        <source>バラード</source>
        <translation>Ballad</translation>
    </message>
    <message>
        <source>シャッフル</source>
        <translation>Shuffle</translation>
    </message>
    <message>
        <source>スローロック</source>
        <translation>Slow rock</translation>
    </message>
    <message>
        <source>4ビート</source>
        <translation>4 beat</translation>
    </message>
    <message>
        <source>ワルツ</source>
        <translation>Waltz</translation>
    </message>
    <message>
        <source>ボサノバ</source>
        <translation>Bossa nova</translation>
    </message>
    <message>
        <source>サンバ</source>
        <translation>Samba</translation>
    </message>
    <message>
        <source>レゲエ</source>
        <translation>Reggae</translation>
    </message>
    <message>
        <source>8ビート(食い)</source>
        <translation>8 beat (pushed)</translation>
    </message>
</context>
<context>
    <name>SettingsPanel</name>
    <message>
        <source>テンポ</source>
        <translation>Tempo</translation>
    </message>
    <message>
        <source>楽器</source>
        <translation>Instrument</translation>
    </message>
    <message>
        <source>バッキングパターン</source>
        <translation>Pattern</translation>
    </message>
    <message>
        <source>タイトル</source>
        <translation>Title</translation>
    </message>
    <message>
        <source>読込</source>
        <translation>Load</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>クリア</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>終了</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>ファイル名</source>
        <translation>File name</translation>
    </message>
</context>
<context>
    <name>SongFile</name>
    <message>
        <source>KOVファイル(*.kov)</source>
        <translation>KOV songs (*.kov)</translation>
    </message>
    <message>
        <source>正しいファイル名を指定して下さい</source>
        <translation>Please give a valid file name.</translation>
    </message>
    <message>
        <source>楽器 %1 は一覧にありません(%2..%3)</source>
        <translation>instrument %1 is not in the list (%2..%3)</translation>
    </message>
    <message>
        <source>テンポの行 %1 は一覧にありません(%2..%3)</source>
        <translation>tempo row %1 is not in the list (%2..%3)</translation>
    </message>
    <message>
        <source>相対表示 %1 は一覧にありません(%2..%3)</source>
        <translation>relative flag %1 is not in the list (%2..%3)</translation>
    </message>
    <message>
        <source>調 %1 は一覧にありません(%2..%3)</source>
        <translation>key %1 is not in the list (%2..%3)</translation>
    </message>
    <message>
        <source>フォルダなので曲として読めません</source>
        <translation>this is a folder, not a song file</translation>
    </message>
    <message>
        <source>通常のファイルではない(FIFOやデバイスなど)ので曲として読めません</source>
        <translation>this is no regular file (a FIFO, a device ...), not a song file</translation>
    </message>
</context>
<context>
    <name>Songbook</name>
    <message>
        <source>%1 には .kov ファイルがありません</source>
        <translation>%1 holds no .kov files</translation>
    </message>
</context>
<context>
    <name>Translations</name>
    <message>
        <source>Qtの日本語訳(qtbase_ja.qm)が%1にありません(qt6-translations-l10n)</source>
        <translation>Qt&apos;s Japanese texts (qtbase_ja.qm) are not in %1 (qt6-translations-l10n)</translation>
    </message>
</context>
<context>
    <name>TransportPanel</name>
    <message>
        <source>パターン作成</source>
        <translation>Make pattern</translation>
    </message>
</context>
<context>
    <name>UserSettings</name>
    <message>
        <source>設定ファイル %1 は通常のファイルではないので読みません: 既定の設定で続けます</source>
        <translation>the settings file %1 is no regular file, so it is not read: the default settings are used</translation>
    </message>
    <message>
        <source>設定ファイル %1 は%2 MiBより大きいので読みません: 既定の設定で続けます</source>
        <translation>the settings file %1 is larger than %2 MiB, so it is not read: the default settings are used</translation>
    </message>
</context>
<context>
    <name>kov</name>
    <message>
        <source>MIDIデバイスオープンに失敗しました(%1)</source>
        <translation>Could not open the MIDI device (%1).</translation>
    </message>
    <message>
        <source>コード譜に合わせて伴奏を鳴らします。</source>
        <translation>Plays a backing accompaniment to a chord chart.</translation>
    </message>
    <message>
        <source>いつものように起動し、ウィンドウの絵を FILE.png に書いて終わります。</source>
        <translation>Start up as usual, write a picture of the window to FILE.png and quit.</translation>
    </message>
    <message>
        <source>余分な引数 %1</source>
        <translation>unexpected argument %1</translation>
    </message>
    <message>
        <source>コードを B♭管、E♭管、F管の楽器が読む音名で表示します(C で実音)。次の起動にも残ります。</source>
        <translation>Name the chords as a B♭, E♭ or F instrument reads them (C: concert pitch); kept for the next start.</translation>
    </message>
    <message>
        <source>読み込む曲(.kov)かコード譜のファイル</source>
        <translation>A song (.kov) or chart file to read</translation>
    </message>
    <message>
        <source>--view %1: Bb、Eb、F、C のどれかを指定してください</source>
        <translation>--view %1: give one of Bb, Eb, F or C</translation>
    </message>
    <message>
        <source>オーディオ出力を開けませんでした(%1)。音なしで起動します。編集、保存、書き出しはできます。サウンドサーバーを起動したら、▼ボタンの右クリックで音をもう一度開けます。</source>
        <translation>Could not open the audio output (%1). KOV starts without sound: editing, saving and exporting work. Once a sound server runs, right-click the ▼ button to open the sound again.</translation>
    </message>
</context>
<context>
    <name>kov-render</name>
    <message>
        <source>書き込みエラー</source>
        <translation>write error</translation>
    </message>
    <message>
        <source>コード情報がありません中止します</source>
        <translation>There are no chords to play; stopped.</translation>
    </message>
    <message>
        <source>メモリが足りません</source>
        <translation>out of memory</translation>
    </message>
    <message>
        <source>閉じられています</source>
        <translation>it is closed</translation>
    </message>
    <message>
        <source>標準出力に書き込めません: %1</source>
        <translation>cannot write to standard output: %1</translation>
    </message>
    <message>
        <source>出力は一つだけです: -o、--split、--chart、--tsv のどれか</source>
        <translation>one output at a time: -o, --split, --chart or --tsv</translation>
    </message>
    <message>
        <source>-o %1: 名前は .mid、.wav、.flac、.ogg、.mp3、.opus、.kov、.html、.cho、.txt、.musicxml、.xml、.mxl のどれかで終えてください</source>
        <translation>-o %1: the name must end in .mid, .wav, .flac, .ogg, .mp3, .opus, .kov, .html, .cho, .txt, .musicxml, .xml or .mxl</translation>
    </message>
    <message>
        <source>--chart	コード譜をテキストで表示</source>
        <translation>--chart	print the chart as text</translation>
    </message>
    <message>
        <source>--tsv	1..72小節を1小節1行のタブ区切りで表示</source>
        <translation>--tsv	print one tab-separated line per bar 1..72</translation>
    </message>
    <message>
        <source>--sharps	半音を♯で表記(既定は♭)</source>
        <translation>--sharps	name semitones with sharps (default: flats)</translation>
    </message>
    <message>
        <source>--letters	相対音程の曲も音名で表記(既定はローマ数字)</source>
        <translation>--letters	letter names in a relative song (default: Roman numerals)</translation>
    </message>
    <message>
        <source>--transpose N	曲をN半音移調、-11..11</source>
        <translation>--transpose N	move the song by N semitones, -11..11</translation>
    </message>
    <message>
        <source>--transpose %1: 半音の数を-11から11までの整数で指定してください</source>
        <translation>--transpose %1: give a whole number of semitones from -11 to 11</translation>
    </message>
    <message>
        <source>--patterns FILE	バッキングパターンファイル(既定は作業フォルダのrhythmp)</source>
        <translation>--patterns FILE	the pattern bank (default: rhythmp in the working directory)</translation>
    </message>
    <message>
        <source>--soundfont FILE	音に使うGMサウンドフォント(既定は KOV_SOUNDFONT、
	なければDebianのいつもの場所)</source>
        <translation>--soundfont FILE	General MIDI soundfont for audio (default: KOV_SOUNDFONT,
	else the usual Debian places)</translation>
    </message>
    <message>
        <source>--bits 16|24|32f	.wav と .flac のサンプル(32f は浮動小数点、.wav のみ)</source>
        <translation>--bits 16|24|32f	samples of a .wav or .flac (32f: float, .wav only)</translation>
    </message>
    <message>
        <source>--bits %1: 16、24、32f のどれかを指定してください</source>
        <translation>--bits %1: give 16, 24 or 32f</translation>
    </message>
    <message>
        <source>--quality Q	.ogg、.mp3、.opus の品質、0(最小)..10(最良)、既定は6</source>
        <translation>--quality Q	of .ogg, .mp3 and .opus, 0 (smallest) to 10 (best); default 6</translation>
    </message>
    <message>
        <source>--quality %1: 0から10までの数を指定してください</source>
        <translation>--quality %1: give a number from 0 to 10</translation>
    </message>
    <message>
        <source>-h	このヘルプを表示</source>
        <translation>-h	print this help</translation>
    </message>
    <message>
        <source>オプション %1 はどれとも決まりません(%2)</source>
        <translation>ambiguous option %1 (%2)</translation>
    </message>
    <message>
        <source>不明なオプション %1</source>
        <translation>unknown option %1</translation>
    </message>
    <message>
        <source>%1 には値が要ります</source>
        <translation>%1 needs a value</translation>
    </message>
    <message>
        <source>%1 は値をとりません</source>
        <translation>%1 takes no value</translation>
    </message>
    <message>
        <source>曲が指定されていません</source>
        <translation>no song given</translation>
    </message>
    <message>
        <source>曲は一つだけです: %1、%2</source>
        <translation>one song at a time: %1, %2</translation>
    </message>
    <message>
        <source>出力が指定されていません: -o OUT、--split DIR、--chart、--tsv</source>
        <translation>no output given: -o OUT, --split DIR, --chart or --tsv</translation>
    </message>
    <message>
        <source>--bits 32f: 浮動小数点のサンプルは .wav だけです</source>
        <translation>--bits 32f: only a .wav holds float samples</translation>
    </message>
    <message>
        <source>--bits: .wav と .flac の出力だけに使えます</source>
        <translation>--bits: only for a .wav or .flac output</translation>
    </message>
    <message>
        <source>--quality: .ogg、.mp3、.opus の出力だけに使えます</source>
        <translation>--quality: only for an .ogg, .mp3 or .opus output</translation>
    </message>
    <message>
        <source>使い方: kov-render SONG -o OUT.mid|OUT.wav|OUT.flac|OUT.ogg|OUT.mp3|OUT.opus|OUT.kov
                  [オプション]
        kov-render SONG -o OUT.html|OUT.cho|OUT.txt|OUT.musicxml|OUT.mxl
        kov-render SONG --chart|--tsv [オプション]
        kov-render CHARTS --split DIR [--force]
SONG を kov の演奏ボタンと同じように時計なしで演奏し、演奏が送るものを
書き出すか、コード譜を表示するか、別の形式のコード譜に書き出します。
SONG は .kov ファイルかコード譜: iReal Pro のリンクかそれを入れたページ、
MusicXML(.musicxml、.xml、.mxl)、ChordPro、テキスト。中身と拡張子で見分けます。

</source>
        <translation>Usage: kov-render SONG -o OUT.mid|OUT.wav|OUT.flac|OUT.ogg|OUT.mp3|OUT.opus|OUT.kov
                  [options]
       kov-render SONG -o OUT.html|OUT.cho|OUT.txt|OUT.musicxml|OUT.mxl
       kov-render SONG --chart|--tsv [options]
       kov-render CHARTS --split DIR [--force]
Plays SONG as kov&apos;s start button does, without a clock, and writes
what the performance sends, prints the chart, or writes it in another
chart format. SONG is a .kov file or a chart: an iReal Pro link or the
page that holds it, MusicXML (.musicxml, .xml, .mxl), ChordPro or plain
text, told apart by content and extension.

</translation>
    </message>
    <message>
        <source>--tempo %1 はテンポ表で一番近い %2 で演奏します</source>
        <translation>--tempo %1 plays at %2, the nearest tempo of the list</translation>
    </message>
    <message>
        <source>演奏が収まりません: 演奏順はカウントの小節も含めて%1小節までです。--choruses を減らしてください</source>
        <translation>the performance does not fit: a play order holds %1 bars, count bars included; give fewer --choruses</translation>
    </message>
    <message>
        <source>ラウドネスメーターを用意できませんでした</source>
        <translation>the loudness meter could not be set up</translation>
    </message>
    <message>
        <source>%1 %2: %3を%4から%5までで指定してください</source>
        <translation>%1 %2: give %3 from %4 to %5</translation>
    </message>
    <message>
        <source>-o OUT.mid	標準MIDIファイル(フォーマット0、パターンの拍子で)
-o OUT.wav	内蔵シンセサイザーの音、44.1 kHz ステレオ、
	--bits がなければ16ビット
-o OUT.flac	同じ音を可逆圧縮で
-o OUT.ogg	Ogg Vorbis、44.1 kHz
-o OUT.mp3	MP3、44.1 kHz
-o OUT.opus	Ogg Opus、48 kHz
-o OUT.kov	kov が保存するのと同じ曲ファイル
-o OUT.html	iReal Pro のリンク(irealbook://)を入れたウェブページ。
	プレイリストは一つのリンクに
-o OUT.cho	グリッドのある ChordPro(.chopro、.chordpro も)
-o OUT.txt	テキストのコード譜
-o OUT.musicxml	MusicXML のリードシート(.xml も。.mxl は圧縮)</source>
        <translation>-o OUT.mid	Standard MIDI File (format 0, in the meter of the pattern)
-o OUT.wav	audio of the built-in synthesizer, 44.1 kHz stereo, 16-bit
	unless --bits says otherwise
-o OUT.flac	the same, losslessly compressed
-o OUT.ogg	Ogg Vorbis, 44.1 kHz
-o OUT.mp3	MP3, 44.1 kHz
-o OUT.opus	Ogg Opus, 48 kHz
-o OUT.kov	the song file as kov saves it
-o OUT.html	an iReal Pro link (irealbook://) in a web page; a playlist
	goes into one link
-o OUT.cho	ChordPro with a grid section (.chopro, .chordpro too)
-o OUT.txt	a plain text chart
-o OUT.musicxml	a MusicXML lead sheet (.xml too; .mxl compressed)</translation>
    </message>
    <message>
        <source>--loudness LUFS	音をこの統合ラウドネス(-60..-5)にそろえる。トゥルーピークを
	-1 dBTP に収めるため、それより下げることもある(既定は -16)。
	off はシンセサイザーのままの音量</source>
        <translation>--loudness LUFS	bring audio to this integrated loudness, -60 to -5, lowered
	where needed to keep the true peak at -1 dBTP (default -16);
	off keeps the synthesizer&apos;s own level</translation>
    </message>
    <message>
        <source>--loudness %1: -60から-5までのLUFSか off を指定してください</source>
        <translation>--loudness %1: give LUFS from -60 to -5, or off</translation>
    </message>
    <message>
        <source>--from BAR	BAR小節目から演奏、1..72(既定は曲の開始位置)</source>
        <translation>--from BAR	play from bar BAR, 1..72 (default: the song&apos;s start)</translation>
    </message>
    <message>
        <source>小節番号</source>
        <translation>a bar</translation>
    </message>
    <message>
        <source>--to BAR	BAR小節目まで演奏、1..72(既定は曲の終了位置)</source>
        <translation>--to BAR	play to bar BAR, 1..72 (default: the song&apos;s end)</translation>
    </message>
    <message>
        <source>--choruses N	Nコーラス演奏、1..99(既定は曲の設定)</source>
        <translation>--choruses N	play N choruses, 1..99 (default: the song&apos;s)</translation>
    </message>
    <message>
        <source>コーラス数</source>
        <translation>a number of choruses</translation>
    </message>
    <message>
        <source>--tempo BPM	テンポBPMで演奏、50..300、kov のテンポ表の一番近い段
	(既定は曲のテンポ)</source>
        <translation>--tempo BPM	play at BPM, 50..300, the nearest row of kov&apos;s tempo list
	(default: the song&apos;s tempo)</translation>
    </message>
    <message>
        <source>1分間の拍数</source>
        <translation>beats per minute</translation>
    </message>
    <message>
        <source>--tempo-step N	2コーラス目からコーラスごとにテンポ表をN段上げる
	(既定は0)</source>
        <translation>--tempo-step N	go N rows up the tempo list as each chorus after the
	first begins (default: 0)</translation>
    </message>
    <message>
        <source>テンポ表の段数</source>
        <translation>a number of tempo rows</translation>
    </message>
    <message>
        <source>--count-in BARS	最初の小節の前のカウントの小節数、0..2(既定は1)</source>
        <translation>--count-in BARS	bars of clicks before the first bar, 0..2 (default: 1)</translation>
    </message>
    <message>
        <source>小節数</source>
        <translation>a number of bars</translation>
    </message>
    <message>
        <source>--loudness: 音の出力だけに使えます</source>
        <translation>--loudness: only for an audio output</translation>
    </message>
    <message>
        <source>--from %1 が --to %2 より後です</source>
        <translation>--from %1 comes after --to %2</translation>
    </message>
    <message>
        <source>%1 %2: 曲は%3小節目で終わります</source>
        <translation>%1 %2: the song ends at bar %3</translation>
    </message>
    <message>
        <source>--from %1 が曲の演奏終了の小節%2より後です: --to も指定してください</source>
        <translation>--from %1 comes after the song&apos;s last bar to play, %2: give --to as well</translation>
    </message>
    <message>
        <source>--to %1 が曲の演奏開始の小節%2より前です: --from も指定してください</source>
        <translation>--to %1 comes before the song&apos;s first bar to play, %2: give --from as well</translation>
    </message>
    <message>
        <source>--split DIR	コード譜ファイル(プレイリスト)の曲を一曲ずつ .kov にして
	フォルダ DIR に書き出す。名前は曲名から</source>
        <translation>--split DIR	write every song of a chart file (a playlist) as a .kov file
	into the folder DIR, named after its title</translation>
    </message>
    <message>
        <source>--split にはフォルダを指定してください</source>
        <translation>--split needs a folder</translation>
    </message>
    <message>
        <source>--force	--split で同じ名前の .kov ファイルを置き換える</source>
        <translation>--force	with --split, replace .kov files of the same names</translation>
    </message>
    <message>
        <source>--force: --split と一緒にだけ使えます</source>
        <translation>--force: only with --split</translation>
    </message>
    <message>
        <source>%1 には %2 曲あります: 一曲ずつ .kov にするには --split DIR を、一つのページにするには -o OUT.html を指定してください</source>
        <translation>%1 holds %2 songs: give --split DIR for one .kov each, or -o OUT.html</translation>
    </message>
    <message>
        <source>%1 はフォルダではありません</source>
        <translation>%1 is no folder</translation>
    </message>
    <message>
        <source>%1 はすでにあります: 置き換えるには --force を指定してください</source>
        <translation>%1 is there already: give --force to replace it</translation>
    </message>
    <message>
        <source>--view %1: Bb、Eb、F のどれかを指定してください(実音は C)</source>
        <translation>--view %1: give Bb, Eb or F (C for concert pitch)</translation>
    </message>
    <message>
        <source>--view Bb|Eb|F	--chart、--tsv とコード譜ファイルのコードを B♭管、E♭管、
	F管の表記で(音と書き出す .kov は実音のまま)</source>
        <translation>--view Bb|Eb|F	name the chords of --chart, --tsv and chart files as a B-flat,
	E-flat or F instrument reads them; the sound and a written .kov stay at concert pitch</translation>
    </message>
    <message>
        <source>--view: コード譜(--chart、--tsv、コード譜ファイル)だけに使えます。曲を移調するには --transpose を使ってください</source>
        <translation>--view: only for charts (--chart, --tsv, chart files); use --transpose to move the song</translation>
    </message>
    <message>
        <source>%1 を作れません: 親のフォルダがありません</source>
        <translation>%1: cannot make it: its parent folder does not exist</translation>
    </message>
    <message>
        <source>%1 は通常のファイルではありません(シンボリックリンク、フォルダなど): --force でも置き換えません</source>
        <translation>%1 is no regular file (a symbolic link, a folder ...): not replaced, even with --force</translation>
    </message>
    <message>
        <source>--tempo-top BPM	--tempo-step で上げるテンポの上限、50..300、テンポ表の
	一番近い段(既定は表の最後の段)</source>
        <translation>--tempo-top BPM	the tempo --tempo-step goes up to, 50..300, the nearest
	row of the tempo list (default: the last row)</translation>
    </message>
    <message>
        <source>--key-step N	2コーラス目からコーラスごとにキーをN半音上げる、-11..11。
	5で4度上、1で半音上、2で全音上。random はコーラスごとに
	でたらめなキー(12コーラスで12のキーを一度ずつ)</source>
        <translation>--key-step N	move the key N semitones up as each chorus after the
	first begins, -11..11: 5 a fourth up, 1 a half step,
	2 a whole step. random: a random key each chorus (every
	twelve choruses all twelve keys once)</translation>
    </message>
    <message>
        <source>--key-step %1: -11から11までの半音の数か random を指定してください</source>
        <translation>--key-step %1: give semitones from -11 to 11 or random</translation>
    </message>
    <message>
        <source>--key-seed N	--key-step random のキーを決める数、0..2147483647(既定は1)。
	同じ数なら同じキーの順</source>
        <translation>--key-seed N	the number the keys of --key-step random are drawn
	from, 0..2147483647 (default: 1); the same number, the
	same keys</translation>
    </message>
    <message>
        <source>数</source>
        <translation>a number</translation>
    </message>
    <message>
        <source>--loop FROM-TO	FROM小節目からTO小節目までを間にカウントを入れずに
	繰り返す。回数は --choruses(既定は曲のコーラス数)</source>
        <translation>--loop FROM-TO	play bars FROM to TO over and over with no count
	between; --choruses times (default: the song&apos;s choruses)</translation>
    </message>
    <message>
        <source>--loop %1: 1から72までの小節番号で FROM-TO(5-8 など)と指定してください</source>
        <translation>--loop %1: give bars from 1 to 72 as FROM-TO (5-8, say)</translation>
    </message>
    <message>
        <source>--from、--to、--choruses、--tempo、--tempo-step、--count-in、--tempo-top、--key-step、--key-seed、--loop は演奏を変えるものです: -o OUT.mid か音の出力と一緒に使ってください</source>
        <translation>--from, --to, --choruses, --tempo, --tempo-step, --count-in, --tempo-top, --key-step, --key-seed and --loop shape a performance: use them with -o OUT.mid or an audio output</translation>
    </message>
    <message>
        <source>--loop: --from、--to と一緒には使えません</source>
        <translation>--loop: not with --from or --to</translation>
    </message>
    <message>
        <source>--jobs N	音の出力に使うスレッドの数、1..256(既定はこのプロセスが使えるコアの数)</source>
        <translation>--jobs N	threads an audio export uses, 1..256 (default: the cores this process may use)</translation>
    </message>
    <message>
        <source>--jobs: 音の出力だけに使えます</source>
        <translation>--jobs: only for an audio output</translation>
    </message>
    <message>
        <source>作業フォルダにrhythmpがありません: KOVのファクトリーバンク%1を使います</source>
        <translation>no rhythmp in the working folder: the factory bank that KOV installs, %1, is used</translation>
    </message>
    <message>
        <source>パターン「%1」にはバンドのスタイルがありません</source>
        <translation>the pattern &quot;%1&quot; has no band style</translation>
    </message>
    <message>
        <source>バンドはパターン「%1」のスタイル %2 で演奏します</source>
        <translation>the band plays %2, the style of the pattern &quot;%1&quot;</translation>
    </message>
    <message>
        <source>--band on|off|STYLE	ベースとドラムを加える。on は曲のスタイル(なければ
	パターンのスタイル)、STYLE は swing、bossa、rock、8beat、16beat、
	ballad、waltz、shuffle、slowrock、sixeight、samba、reggae。
	.mid はパートごとのトラックのフォーマット1に</source>
        <translation>--band on|off|STYLE	adds bass and drums. on: the song&apos;s style (else the
	pattern&apos;s); STYLE: swing, bossa, rock, 8beat, 16beat, ballad, waltz,
	shuffle, slowrock, sixeight, samba, reggae. A .mid becomes format 1
	with a track for each part</translation>
    </message>
    <message>
        <source>--band %1: on、off か次のスタイルを指定してください: %2</source>
        <translation>--band %1: give on, off or one of the styles: %2</translation>
    </message>
    <message>
        <source>--mute PART[,PART]	パートを鳴らさない。PART は chords、bass、drums、count</source>
        <translation>--mute PART[,PART]	leaves parts silent; PART is chords, bass, drums or count</translation>
    </message>
    <message>
        <source>--mute %1: パートは chords、bass、drums、count です</source>
        <translation>--mute %1: the parts are chords, bass, drums and count</translation>
    </message>
    <message>
        <source>--level PART=N	パートの音量、0..127(127 はそのまま)。パートごとに指定できる</source>
        <translation>--level PART=N	the level of a part, 0..127 (127 as it is); once per part</translation>
    </message>
    <message>
        <source>--level %1: chords、bass、drums、count のどれかに0から127までの音量を bass=90 のように指定してください</source>
        <translation>--level %1: give chords, bass, drums or count a level from 0 to 127, as in bass=90</translation>
    </message>
    <message>
        <source>--humanise on|off	バンドの強弱とタイミングを少しずつ変える(既定は曲の設定、なければ on)</source>
        <translation>--humanise on|off	varies the band&apos;s timing and velocities a little (default: the song&apos;s, else on)</translation>
    </message>
    <message>
        <source>--humanise %1: on か off を指定してください</source>
        <translation>--humanise %1: give on or off</translation>
    </message>
    <message>
        <source>-o %1: このビルドにはこの音声の書き出しがありません。書き出せる音声: %2</source>
        <translation>-o %1: this build was configured without that audio export; it writes: %2</translation>
    </message>
    <message>
        <source>-1 dBTP の上限で %1 LUFS にとどめました</source>
        <translation>held at %1 LUFS by the -1 dBTP ceiling</translation>
    </message>
    <message>
        <source>ピークが %3〜%4 dBFS に入るよう音量を %1 dB 下げました(ピークは %2 dBFS でした)</source>
        <translation>the level is lowered by %1 dB to bring the peak within %3 to %4 dBFS (it was %2 dBFS)</translation>
    </message>
    <message>
        <source>ピークが %3〜%4 dBFS に入るよう音量を %1 dB 上げました(ピークは %2 dBFS でした)</source>
        <translation>the level is raised by %1 dB to bring the peak within %3 to %4 dBFS (it was %2 dBFS)</translation>
    </message>
</context>
<context>
    <name>kov::gui::BandPanel</name>
    <message>
        <source>バンド</source>
        <translation>Band</translation>
    </message>
    <message>
        <source>ベースとドラムを加える(&amp;B)</source>
        <translation>Add &amp;bass and drums</translation>
    </message>
    <message>
        <source>パターンのスタイル</source>
        <translation>The pattern&apos;s style</translation>
    </message>
    <message>
        <source>強弱とタイミングを少し揺らす(&amp;H)</source>
        <translation>&amp;Humanise timing and velocities</translation>
    </message>
    <message>
        <source>コード(&amp;C)</source>
        <translation>&amp;Chords</translation>
    </message>
    <message>
        <source>ベース(&amp;A)</source>
        <translation>B&amp;ass</translation>
    </message>
    <message>
        <source>ドラム(&amp;D)</source>
        <translation>&amp;Drums</translation>
    </message>
    <message>
        <source>カウント(&amp;N)</source>
        <translation>Cou&amp;nt</translation>
    </message>
    <message>
        <source>音量</source>
        <translation>Level</translation>
    </message>
    <message>
        <source>消音</source>
        <translation>Mute</translation>
    </message>
    <message>
        <source>スタイル(&amp;S)</source>
        <translation>&amp;Style</translation>
    </message>
    <message>
        <source>閉じる</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>kov::gui::CellEditor</name>
    <message>
        <source>「%1」はルート音で始まっていません(C、F#、Bb、Ⅳ、bVII など)</source>
        <translation>“%1” does not start with a root (C, F#, Bb, Ⅳ, bVII ...)</translation>
    </message>
    <message>
        <source>「%1」のあとの「%2」が読めません</source>
        <translation>“%2” after “%1” cannot be read</translation>
    </message>
    <message>
        <source>ローマ数字のコードは「ルート音を相対音程で指定」の曲でだけ書けます</source>
        <translation>Roman numeral chords only go into a song whose roots are relative to the key</translation>
    </message>
</context>
<context>
    <name>kov::gui::ComingChordsWindow</name>
    <message>
        <source>次のコード</source>
        <translation>Coming chords</translation>
    </message>
    <message>
        <source>演奏していません</source>
        <translation>Not playing</translation>
    </message>
    <message>
        <source>カウント</source>
        <translation>Count-in</translation>
    </message>
    <message>
        <source>次 %1  (%2拍後)</source>
        <translation>Next %1  (in %2 beats)</translation>
    </message>
    <message>
        <source>コーラス %1</source>
        <translation>Chorus %1</translation>
    </message>
    <message>
        <source>%1小節目  コーラス %2</source>
        <translation>Bar %1  Chorus %2</translation>
    </message>
</context>
<context>
    <name>kov::gui::FMain</name>
    <message>
        <source>読込</source>
        <translation>Load</translation>
    </message>
    <message>
        <source>コードの入力</source>
        <translation>Chord entry</translation>
    </message>
    <message>
        <source>マーカーの変更</source>
        <translation>Marker change</translation>
    </message>
    <message>
        <source>カウントの切り替え</source>
        <translation>Count mode</translation>
    </message>
    <message>
        <source>小節編集</source>
        <translation>Bar edit</translation>
    </message>
    <message>
        <source>楽器の選択</source>
        <translation>Instrument choice</translation>
    </message>
    <message>
        <source>テンポの選択</source>
        <translation>Tempo choice</translation>
    </message>
    <message>
        <source>バッキングパターンの選択</source>
        <translation>Pattern choice</translation>
    </message>
    <message>
        <source>タイトルの変更</source>
        <translation>Title change</translation>
    </message>
    <message>
        <source>キーの選択</source>
        <translation>Key choice</translation>
    </message>
    <message>
        <source>相対音程の切り替え</source>
        <translation>Relative root</translation>
    </message>
    <message>
        <source>クリア</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>コードの削除</source>
        <translation>Chord deletion</translation>
    </message>
    <message>
        <source>最近の曲はありません</source>
        <translation>No recent songs</translation>
    </message>
    <message>
        <source>%1 が見つかりません。最近の曲から外しました</source>
        <translation>%1 was not found and has been taken off the recent songs</translation>
    </message>
    <message>
        <source>%1 は %2 として書きます(%3 はこの表に書けません)。よければもう一度 Enter</source>
        <translation>%1 is written as %2 (the chart cannot hold %3). Press Enter again to write it</translation>
    </message>
    <message>
        <source>バンドの変更</source>
        <translation>Band change</translation>
    </message>
    <message>
        <source>移調</source>
        <translation>Transpose</translation>
    </message>
</context>
<context>
    <name>kov::gui::Practice</name>
    <message>
        <source>キー 4度上へ</source>
        <translation>key a fourth up</translation>
    </message>
    <message>
        <source>キー 半音上へ</source>
        <translation>key a half step up</translation>
    </message>
    <message>
        <source>キー 全音上へ</source>
        <translation>key a whole step up</translation>
    </message>
    <message>
        <source>キー ランダム</source>
        <translation>random keys</translation>
    </message>
    <message>
        <source>いま +%1半音</source>
        <translation>now +%1 semitones</translation>
    </message>
    <message>
        <source>いま %1</source>
        <translation>now in %1</translation>
    </message>
    <message>
        <source>テンポ +%1段(%2まで)</source>
        <translation>tempo +%1 rows (to %2)</translation>
    </message>
    <message>
        <source>カウント %1小節</source>
        <translation>count-in %1 bars</translation>
    </message>
    <message>
        <source>ループ %1〜%2</source>
        <translation>loop %1-%2</translation>
    </message>
    <message>
        <source>%1 × %2</source>
        <translation>%1 × %2</translation>
    </message>
    <message>
        <source>練習: %1</source>
        <translation>Practice: %1</translation>
    </message>
    <message>
        <source>・</source>
        <translation>, </translation>
    </message>
    <message>
        <source>演奏の音量を %1 dB 下げました</source>
        <translation>Live level lowered by %1 dB</translation>
    </message>
</context>
<context>
    <name>kov::gui::PracticePanel</name>
    <message>
        <source>練習</source>
        <translation>Practice</translation>
    </message>
    <message>
        <source>しない</source>
        <translation>Stay</translation>
    </message>
    <message>
        <source>4度上へ</source>
        <translation>A fourth up</translation>
    </message>
    <message>
        <source>半音上へ</source>
        <translation>A half step up</translation>
    </message>
    <message>
        <source>全音上へ</source>
        <translation>A whole step up</translation>
    </message>
    <message>
        <source>ランダムなキーへ</source>
        <translation>To a random key</translation>
    </message>
    <message>
        <source>上げない</source>
        <translation>Keep</translation>
    </message>
    <message>
        <source> 段</source>
        <translation> rows</translation>
    </message>
    <message>
        <source>1小節</source>
        <translation>1 bar</translation>
    </message>
    <message>
        <source>2小節</source>
        <translation>2 bars</translation>
    </message>
    <message>
        <source>止めるまで</source>
        <translation>Until stopped</translation>
    </message>
    <message>
        <source> 回</source>
        <translation> times</translation>
    </message>
    <message>
        <source>選んだ小節をループ(&amp;L)</source>
        <translation>&amp;Loop the chosen bars</translation>
    </message>
    <message>
        <source>ループをやめる(&amp;U)</source>
        <translation>&amp;Unloop</translation>
    </message>
    <message>
        <source>閉じる</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>コーラスごとにキーを(&amp;K)</source>
        <translation>&amp;Key after each chorus</translation>
    </message>
    <message>
        <source>コーラスごとにテンポを(&amp;T)</source>
        <translation>&amp;Tempo up each chorus</translation>
    </message>
    <message>
        <source>テンポの上限(&amp;M)</source>
        <translation>&amp;Maximum tempo</translation>
    </message>
    <message>
        <source>最初のカウント(&amp;C)</source>
        <translation>&amp;Count-in</translation>
    </message>
    <message>
        <source>ループの小節</source>
        <translation>Loop bars</translation>
    </message>
    <message>
        <source>ループの回数(&amp;N)</source>
        <translation>&amp;Number of passes</translation>
    </message>
    <message>
        <source>なし</source>
        <translation>None</translation>
    </message>
    <message>
        <source>%1〜%2小節</source>
        <translation>Bars %1-%2</translation>
    </message>
</context>
<context>
    <name>kov::gui::SongbookWindow</name>
    <message>
        <source>曲名</source>
        <translation>Title</translation>
    </message>
    <message>
        <source>作曲者</source>
        <translation>Composer</translation>
    </message>
    <message>
        <source>スタイル</source>
        <translation>Style</translation>
    </message>
    <message>
        <source>キー</source>
        <translation>Key</translation>
    </message>
    <message>
        <source>テンポ</source>
        <translation>Tempo</translation>
    </message>
    <message>
        <source>曲集</source>
        <translation>Songbook</translation>
    </message>
    <message>
        <source>曲名、作曲者、スタイル</source>
        <translation>title, composer, style</translation>
    </message>
    <message>
        <source>絞り込み(&amp;F)</source>
        <translation>&amp;Filter</translation>
    </message>
    <message>
        <source>曲(&amp;S)</source>
        <translation>&amp;Songs</translation>
    </message>
    <message>
        <source>曲集を開く(&amp;O)…</source>
        <translation>&amp;Open songbook…</translation>
    </message>
    <message>
        <source>フォルダを開く(&amp;D)…</source>
        <translation>Open fol&amp;der…</translation>
    </message>
    <message>
        <source>読み込む(&amp;L)</source>
        <translation>&amp;Load</translation>
    </message>
    <message>
        <source>最近の曲集(&amp;R)</source>
        <translation>&amp;Recent songbooks</translation>
    </message>
    <message>
        <source>曲集 - %1</source>
        <translation>Songbook - %1</translation>
    </message>
    <message>
        <source>%1 / %2 曲</source>
        <translation>%1 of %2 songs</translation>
    </message>
</context>
<context>
    <name>kov::gui::ViewMenu</name>
    <message>
        <source>B♭管の表記</source>
        <translation>As a B♭ instrument reads</translation>
    </message>
    <message>
        <source>E♭管の表記</source>
        <translation>As an E♭ instrument reads</translation>
    </message>
    <message>
        <source>F管の表記</source>
        <translation>As an F instrument reads</translation>
    </message>
    <message>
        <source>実音 (C) の表記</source>
        <translation>At concert pitch (C)</translation>
    </message>
    <message>
        <source>移調表示</source>
        <translation>Transposed view</translation>
    </message>
    <message>
        <source>曲を移調</source>
        <translation>Transpose the song</translation>
    </message>
    <message>
        <source>半音 %1 上げる</source>
        <translation>Up %1 semitones</translation>
    </message>
    <message>
        <source>半音 %1 下げる</source>
        <translation>Down %1 semitones</translation>
    </message>
</context>
</TS>
