<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ja">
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
        <source>読み取り専用です</source>
        <translation>The file is read-only.</translation>
    </message>
    <message>
        <source>バッキングパターンファイル(rhythmp)が見つかりません(%1)</source>
        <translation>The pattern file (rhythmp) was not found (%1).</translation>
    </message>
    <message>
        <source>エラーが発生しました(%1)</source>
        <translation>An error occurred (%1).</translation>
    </message>
    <message>
        <source>バッキングなし</source>
        <translation>No backing</translation>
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
        <source>読み取り専用です</source>
        <translation>The file is read-only.</translation>
    </message>
    <message>
        <source>エラーが発生しました(%1)</source>
        <translation>An error occurred (%1).</translation>
    </message>
    <message>
        <source>KOVファイル(*.kov)</source>
        <translation>KOV songs (*.kov)</translation>
    </message>
    <message>
        <source>正しいファイル名を指定して下さい</source>
        <translation>Please give a valid file name.</translation>
    </message>
    <message>
        <source>エラーが発生しました(%1)%2</source>
        <translation>An error occurred (%1): %2</translation>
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
    <name>kov</name>
    <message>
        <source>MIDIデバイスオープンに失敗しました(%1)</source>
        <translation>Could not open the MIDI device (%1).</translation>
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
</context>
</TS>
